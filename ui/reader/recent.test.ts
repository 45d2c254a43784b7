// The memory between runs: what the storage keeps, how the list grows and
// shrinks, and the flows that open a remembered entry and resume at start.
import { describe, expect, it } from "vitest";
import { loadDoc } from "../outsideChanges";
import { initialReaderState, readerReducer, type ReaderAction, type ReaderState } from "./store";
import { RenderCache } from "../render/renderCache";
import type { KeyStorage } from "../storage";
import type { DocRef, FolderResult } from "../sources/types";
import { syncRenderer, VersionedFakeSource } from "../testing/fakeSource";
import { lastOpen } from "../start/lastOpen";
import { prepareStart } from "../start/startDoc";
import { createReaderFlows } from "./flows";
import {
  LAST_KEY,
  readLast,
  readRecent,
  readReopen,
  RECENT_KEY,
  RECENT_MAX,
  recentLabel,
  RecentStore,
  REOPEN_KEY,
  type RecentEntry,
} from "./recent";

function memoryStorage(init: Record<string, string> = {}): KeyStorage & {
  map: Map<string, string>;
} {
  const map = new Map(Object.entries(init));
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

const doc = (path: string, ref = `ref:${path}`): RecentEntry => ({
  kind: "doc",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref,
});
const folder = (path: string): RecentEntry => ({
  kind: "folder",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: `ref:${path}`,
});

describe("recent storage", () => {
  it.each([
    ["nothing stored", null, []],
    ["not JSON", "{oops", []],
    ["not a list", '{"kind":"doc"}', []],
    [
      "entries that do not read as one are skipped",
      JSON.stringify([doc("/a.md"), { kind: "file", name: "x", path: "/x", ref: "r" }, 7]),
      [doc("/a.md")],
    ],
    ["extra fields are dropped", JSON.stringify([{ ...folder("/d"), extra: 1 }]), [folder("/d")]],
    [
      "at most RECENT_MAX",
      JSON.stringify(Array.from({ length: 14 }, (_, i) => doc(`/${i}.md`))),
      Array.from({ length: RECENT_MAX }, (_, i) => doc(`/${i}.md`)),
    ],
  ])("reads the list: %s", (_, stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [RECENT_KEY]: stored });
    expect(readRecent(storage)).toEqual(expected);
  });

  it.each([
    ["nothing stored", null, { doc: null, folder: null }],
    [
      "a part of the wrong kind is none",
      JSON.stringify({ doc: folder("/d"), folder: folder("/d") }),
      { doc: null, folder: folder("/d") },
    ],
    [
      "both",
      JSON.stringify({ doc: doc("/d/a.md"), folder: folder("/d") }),
      { doc: doc("/d/a.md"), folder: folder("/d") },
    ],
  ])("reads what was last open: %s", (_, stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [LAST_KEY]: stored });
    expect(readLast(storage)).toEqual(expected);
  });

  it.each([
    [null, true],
    ["true", true],
    ["false", false],
    ["junk", true],
  ])("reopening at start stored as %s reads as %s", (stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [REOPEN_KEY]: stored });
    expect(readReopen(storage)).toBe(expected);
  });

  it("keeps the latest first, once each, at most RECENT_MAX, and writes each change", () => {
    const storage = memoryStorage();
    const store = new RecentStore(storage);
    for (let i = 0; i < 12; i++) store.opened("doc", doc(`/${i}.md`));
    store.opened("doc", doc("/5.md"));
    store.opened("folder", folder("/d"));
    const paths = store.list().map((e) => e.path);
    expect(paths).toEqual([
      "/d",
      "/5.md",
      "/11.md",
      "/10.md",
      "/9.md",
      "/8.md",
      "/7.md",
      "/6.md",
      "/4.md",
      "/3.md",
    ]);
    expect(readRecent(storage)).toEqual(store.list());
    expect(readLast(storage)).toEqual({ doc: doc("/5.md"), folder: folder("/d") });
    // A later run reads the same memory, and what was open at its start stays put.
    const later = new RecentStore(storage);
    later.opened("doc", null);
    expect(later.atStart).toEqual({ doc: doc("/5.md"), folder: folder("/d") });
    expect(readLast(storage).doc).toBeNull();
  });

  it("stores a NUL-led exact ref as it is, and tells a doc from a folder of the same ref", () => {
    const storage = memoryStorage();
    const store = new RecentStore(storage);
    const exact = doc("/d/caf\uFFFD.md", "\u0000L2QvY2Fm6S5tZA");
    store.opened("doc", exact);
    store.opened("folder", { ...folder("/d/caf\uFFFD.md"), ref: exact.ref });
    expect(new RecentStore(storage).list()).toEqual([
      { ...folder("/d/caf\uFFFD.md"), ref: exact.ref },
      exact,
    ]);
    store.forget(exact);
    expect(store.list().map((e) => e.kind)).toEqual(["folder"]);
  });

  it("labels folders with a slash after them", () => {
    expect([doc("/d/a.md"), folder("/d"), folder("/")].map(recentLabel)).toEqual([
      "/d/a.md",
      "/d/",
      "/",
    ]);
  });
});

/** A source whose refs outlast the run, with folders it can scan again. */
class LastingSource extends VersionedFakeSource {
  folderScans = new Map<string, FolderResult>();
  launchPaths = false;
  reopenFolder = (ref: string): Promise<FolderResult | null> => {
    this.calls.push(["reopenFolder", ref]);
    return Promise.resolve(this.folderScans.get(ref) ?? null);
  };
  folderRef = (f: FolderResult) => ({ ref: `ref:/${f.root}`, path: `/${f.root}` });
  openedWithPaths = (): Promise<boolean> => {
    this.calls.push(["openedWithPaths"]);
    return Promise.resolve(this.launchPaths);
  };
}

function setup(stored: Record<string, string> = {}) {
  const fs = new LastingSource();
  const storage = memoryStorage(stored);
  const memory = new RecentStore(storage);
  const reduce = readerReducer("Ctrl+S");
  let state: ReaderState = initialReaderState({
    theme: "dark",
    zoom: 100,
    treeW: 260,
    outline: false,
  });
  const flows = createReaderFlows({
    fs,
    cache: new RenderCache<DocRef>(syncRenderer()),
    current: () => state,
    dispatch: (action) => dispatch(action),
    themes: () => ({ customs: [], selectedId: "default", working: null }),
    // Every question is answered with its cancel (nothing over unsaved edits).
    ask: (question) => Promise.resolve(question.cancel),
    closeWindow: () => {},
    storage,
    memory,
  });
  const dispatch = (action: ReaderAction) => (state = reduce(state, action));
  return { fs, storage, memory, flows, dispatch, state: () => state };
}

const scan = (root: string): FolderResult => ({ root, tree: [] });

describe("memory flows", () => {
  it("opens a remembered document, and drops a missing one with a message", async () => {
    const t = setup({ [RECENT_KEY]: JSON.stringify([doc("/d/a.md"), doc("/d/gone.md")]) });
    t.fs.add("/d/a.md", "# A\n");
    await t.flows.openRecent(doc("/d/a.md"));
    expect(t.state()).toMatchObject({ doc: { path: "/d/a.md" }, text: "# A\n" });
    await t.flows.openRecent(doc("/d/gone.md"));
    expect(t.state().status).toEqual({
      text: "gone.md is no longer there — removed from the recent list.",
      tone: "warn",
    });
    expect(t.state().doc?.path).toBe("/d/a.md");
    expect(readRecent(t.storage).map((e) => e.path)).toEqual(["/d/a.md"]);
  });

  it("opens a remembered folder, and drops a missing one with a message", async () => {
    const t = setup({ [RECENT_KEY]: JSON.stringify([folder("/notes"), folder("/old")]) });
    t.fs.folderScans.set("ref:/notes", scan("notes"));
    await t.flows.openRecent(folder("/notes"));
    expect(t.state().folder?.root).toBe("notes");
    await t.flows.openRecent(folder("/old"));
    expect(t.state().status.text).toBe("old is no longer there — removed from the recent list.");
    expect(t.memory.list()).toEqual([folder("/notes")]);
  });

  const starts = [
    ["reopens the last folder then document", "true", false, ["notes", "/notes/a.md"]],
    ["not when reopening is off", "false", false, [null, null]],
    ["not when the launch named paths", "true", true, [null, null]],
  ] as const;
  const startSetup = (reopen: string, launchPaths: boolean) => {
    const t = setup({
      [REOPEN_KEY]: reopen,
      [LAST_KEY]: JSON.stringify({ doc: doc("/notes/a.md"), folder: folder("/notes") }),
    });
    t.fs.launchPaths = launchPaths;
    t.fs.folderScans.set("ref:/notes", scan("notes"));
    t.fs.add("/notes/a.md", "a");
    return t;
  };
  const shown = (state: ReaderState) => [state.folder?.root ?? null, state.doc?.path ?? null];

  it.each(starts)("at start: %s", async (_, reopen, launchPaths, expected) => {
    const t = startSetup(reopen, launchPaths);
    await t.flows.resume();
    expect(shown(t.state())).toEqual(expected);
  });

  it.each(starts)(
    "before the first paint, as at start: %s; resuming then opens nothing more",
    async (_, reopen, launchPaths, expected) => {
      const t = startSetup(reopen, launchPaths);
      const start = await prepareStart(null, {
        renderer: syncRenderer(),
        load: (d) => loadDoc(t.fs, d),
        reopen: () => lastOpen(t.fs, t.storage),
      });
      start.actions.forEach(t.dispatch);
      expect(shown(t.state())).toEqual(expected);
      expect(start.rendered?.text ?? null).toBe(expected[1] === null ? null : "a");
      const before = t.state();
      t.fs.calls.length = 0;
      await t.flows.resume();
      expect(t.state()).toBe(before);
      expect(t.fs.calls.filter(([name]) => name !== "openedWithPaths")).toEqual([]);
    },
  );

  it("at start, a last document now missing is dropped and the rest still opens", async () => {
    const t = setup({
      [RECENT_KEY]: JSON.stringify([doc("/notes/gone.md"), folder("/notes")]),
      [LAST_KEY]: JSON.stringify({ doc: doc("/notes/gone.md"), folder: folder("/notes") }),
    });
    t.fs.folderScans.set("ref:/notes", scan("notes"));
    await t.flows.resume();
    expect(t.state().folder?.root).toBe("notes");
    expect(t.state().doc).toBeNull();
    expect(t.state().status.text).toBe(
      "gone.md is no longer there — removed from the recent list.",
    );
    expect(t.memory.list()).toEqual([folder("/notes")]);
  });
});
