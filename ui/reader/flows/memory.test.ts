// The memory flows over a plain store: a remembered entry opened again, one
// that is gone dropped, and what was last open reopened at start.
import { describe, expect, it } from "vitest";
import { loadDoc } from "../outsideChanges";
import type { FolderResult } from "../../sources/types";
import { lastOpen } from "../../start/lastOpen";
import { prepareStart } from "../../start/startDoc";
import { syncRenderer, VersionedFakeSource } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import { doc, folder, memoryStorage } from "../../testing/recentEntries";
import { LAST_KEY, readRecent, RECENT_KEY, RecentStore, REOPEN_KEY } from "../recent";
import type { ReaderState } from "../store";
import { createDocumentFlows } from "./documents";
import { createMemoryFlows } from "./memory";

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
  const storage = memoryStorage(stored);
  const memory = new RecentStore(storage);
  // Every question is answered with its cancel (nothing over unsaved edits).
  const t = flowStore(new LastingSource(), { storage, memory });
  const flows = createMemoryFlows(t.deps, createDocumentFlows(t.deps));
  return { fs: t.fs, storage, memory, flows, dispatch: t.deps.dispatch, state: t.state };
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
