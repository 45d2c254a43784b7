// The Find in Folder session: searching as the query changes (one search at
// a time), the results gathered, the toggles remembered, stale results, and
// moving through the lines.
import { describe, expect, it } from "vitest";
import type { FolderResult, FoundDoc } from "../sources/types";
import { SearchingSource, totals } from "../testing/searchingSource";
import { FolderFindSession, TYPING_PAUSE_MS, type Timers } from "./folderFindSession";
import { FOLDER_FIND_KEY } from "./options";

const found = (path: string, lines: number[], extra: Partial<FoundDoc> = {}): FoundDoc => ({
  doc: { name: path.slice(path.lastIndexOf("/") + 1), path, ref: `ref:${path}` },
  dir: "",
  count: lines.length,
  matches: lines.length,
  found: lines.map((line) => ({ line, column: 0, text: `line ${line}`, marks: [[0, 4]] })),
  ...extra,
});

const folder = (path: string): FolderResult => ({ root: path, path, tree: [] });

/** Timers the test runs by hand. */
function manualTimers() {
  const waiting = new Map<number, { fn: () => void; ms: number }>();
  let next = 1;
  const timers: Timers = {
    set: (fn, ms) => {
      waiting.set(next, { fn, ms });
      return next++;
    },
    clear: (h) => void waiting.delete(h as number),
  };
  const run = () => {
    const all = [...waiting.values()];
    waiting.clear();
    for (const t of all) t.fn();
    return all.map((t) => t.ms);
  };
  return { timers, run, waiting };
}

function storageOf(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    map,
  };
}

function setup(storage = storageOf(), unsaved: () => [] = () => []) {
  const fs = new SearchingSource();
  const clock = manualTimers();
  const session = new FolderFindSession({ fs, storage, unsaved, timers: clock.timers });
  return { fs, clock, session, storage };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("FolderFindSession", () => {
  it("searches the query once typing pauses, and gathers the batches in order", async () => {
    const { fs, clock, session } = setup();
    session.setFolder(folder("/n"));
    expect(session.open()).toBe(true);
    session.setQuery("n");
    session.setQuery("needle");
    expect(fs.searches).toHaveLength(0);
    expect(clock.run()).toEqual([TYPING_PAUSE_MS]);
    expect(fs.searches).toHaveLength(1);
    expect(fs.searches[0]!.query).toEqual({
      query: "needle",
      matchCase: false,
      wholeWord: false,
      regex: false,
    });
    const s = fs.searches[0]!;
    s.batch({ docs: [found("/n/a.md", [1, 2])] });
    s.batch({ docs: [found("/n/a.md", [5], { continued: true }), found("/n/b.md", [3])] });
    // Batches in a burst are taken one per task, the search's end after them.
    expect(session.get().results!.groups).toHaveLength(1);
    s.end.resolve({ ...totals, lines: 4, stopped: false });
    await flush();
    expect(session.get().results!.done).toBe(false);
    clock.run();
    expect(
      session.get().results!.groups.map((g) => [g.doc.path, g.lines.map((l) => l.line)]),
    ).toEqual([
      ["/n/a.md", [1, 2, 5]],
      ["/n/b.md", [3]],
    ]);
    expect(session.get().results!.done).toBe(false);
    clock.run();
    expect(session.get().results!.done).toBe(true);
    expect(session.get().results!.totals.lines).toBe(4);
  });

  it("stops a search when the next starts or the pane closes, and hears nothing more of it", async () => {
    const { fs, clock, session } = setup();
    session.setFolder(folder("/n"));
    session.open();
    session.setQuery("one");
    clock.run();
    session.setQuery("two");
    clock.run();
    const [first, second] = fs.searches;
    expect(first!.cancelled).toBe(true);
    first!.batch({ docs: [found("/n/old.md", [1])] });
    first!.end.resolve({ ...totals, stopped: true });
    await flush();
    expect(session.get().results!.groups).toEqual([]);
    second!.batch({ docs: [found("/n/new.md", [1])] });
    session.close();
    expect(second!.cancelled).toBe(true);
    expect(session.get().open).toBe(false);
    // A search cut short by closing is searched again on the next opening.
    session.open();
    expect(fs.searches).toHaveLength(3);
  });

  it("shows why a query finds nothing, and clears it with the next one", async () => {
    const { fs, clock, session } = setup();
    session.setFolder(folder("/n"));
    session.open();
    session.setToggles({ regex: true });
    session.setQuery("(");
    clock.run();
    fs.searches.at(-1)!.end.reject("missing closing parenthesis at the end");
    await flush();
    expect(session.get().error).toBe("missing closing parenthesis at the end");
    expect(session.get().results).toBeNull();
    session.setQuery("(a)");
    clock.run();
    expect(session.get().error).toBeNull();
  });

  it("does not search for nothing: blanks in a literal query, an empty pattern", () => {
    const { fs, clock, session } = setup();
    session.setFolder(folder("/n"));
    session.open();
    session.setQuery("   ");
    clock.run();
    session.setToggles({ regex: true });
    session.setQuery("");
    clock.run();
    expect(fs.searches).toHaveLength(1);
    expect(fs.searches[0]!.query.query).toBe("   ");
    expect(fs.searches[0]!.query.regex).toBe(true);
  });

  it("remembers the toggles and starts with the ones stored", () => {
    const { session, storage } = setup(storageOf({ [FOLDER_FIND_KEY]: '{"wholeWord":true}' }));
    expect(session.get().query).toEqual({
      query: "",
      matchCase: false,
      wholeWord: true,
      regex: false,
    });
    session.setToggles({ matchCase: true, wholeWord: false });
    expect(JSON.parse(storage.map.get(FOLDER_FIND_KEY)!)).toEqual({
      matchCase: true,
      wholeWord: false,
      regex: false,
    });
    for (const bad of ["not json", "[]", '{"regex":"yes"}'])
      expect(setup(storageOf({ [FOLDER_FIND_KEY]: bad })).session.get().query.regex).toBe(false);
  });

  it("marks results stale when the folder changes, and searches another folder afresh", async () => {
    const { fs, clock, session } = setup();
    const first = folder("/n");
    session.setFolder(first);
    session.open();
    session.setQuery("needle");
    clock.run();
    fs.searches[0]!.batch({ docs: [found("/n/a.md", [1])] });
    fs.searches[0]!.end.resolve({ ...totals, stopped: false });
    await flush();
    // The same folder, its tree changed on disk.
    session.setFolder({
      ...first,
      tree: [{ kind: "file", name: "b.md", path: "/n/b.md", ref: "b" }],
    });
    expect(session.get().stale).toBe(true);
    expect(session.chosen()).toBeNull();
    expect(session.submit()).toBeNull();
    expect(fs.searches).toHaveLength(2);
    expect(session.get().stale).toBe(false);
    // Another folder: searched at once while the pane is open.
    session.setFolder(folder("/m"));
    expect(fs.searches.at(-1)!.folder.path).toBe("/m");
    expect(session.get().results!.groups).toEqual([]);
    // No folder: the pane closes.
    session.setFolder(null);
    expect(session.get().open).toBe(false);
    expect(session.open()).toBe(false);
  });

  it("says so where the folder cannot be searched", () => {
    const { fs, clock, session } = setup();
    fs.can = false;
    session.setFolder(folder("/n"));
    session.open();
    session.setQuery("x");
    clock.run();
    expect(session.get().unavailable).toBe(true);
  });

  it("searches the unsaved texts it is given", () => {
    const fs = new SearchingSource();
    const clock = manualTimers();
    const edit = { doc: { name: "a.md", path: "/n/a.md", ref: "r" }, text: "edited" };
    const session = new FolderFindSession({
      fs,
      storage: null,
      unsaved: () => [edit],
      timers: clock.timers,
    });
    session.setFolder(folder("/n"));
    session.open();
    session.setQuery("x");
    clock.run();
    expect(fs.searches[0]!.unsaved).toEqual([edit]);
  });

  it("moves through the lines of every document, and Enter opens the chosen one", async () => {
    const { fs, clock, session } = setup();
    session.setFolder(folder("/n"));
    session.open();
    session.setQuery("needle");
    // Enter before the pause is over searches at once rather than opening an old result.
    expect(session.submit()).toBeNull();
    expect(fs.searches).toHaveLength(1);
    expect(clock.waiting.size).toBe(0);
    fs.searches[0]!.batch({ docs: [found("/n/a.md", [1, 2]), found("/n/b.md", [7])] });
    const chosen = () => {
      const c = session.chosen();
      return c && `${c.group.doc.path}:${c.line.line}`;
    };
    expect(chosen()).toBe("/n/a.md:1");
    session.move(-1);
    expect(session.get().selected).toBe(2);
    session.move(1);
    expect(session.get().selected).toBe(2);
    session.move(-1);
    expect(chosen()).toBe("/n/a.md:2");
    session.select(2);
    expect(session.submit()?.line.line).toBe(7);
  });
});
