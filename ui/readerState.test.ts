import { describe, expect, it } from "vitest";
import { readerReducer, initialReaderState, type ReaderState } from "./readerState";
import type { DiskChange, FolderChanges } from "./sources/types";
import { docRef } from "./testing/fakeSource";

const reduce = readerReducer("Ctrl+S");
const doc = docRef("/d/a.txt");
const other = docRef("/d/b.txt");

/** `doc` open at version v1 with text "one", edited to `buffer` when given. */
function opened(buffer?: string): ReaderState {
  let s = initialReaderState({ theme: "dark", zoom: 100, treeW: 260, outline: false });
  s = reduce(s, { type: "opened", doc, text: "one", version: "v1" });
  if (buffer !== undefined) {
    s = reduce(s, { type: "edit" });
    s = reduce(s, { type: "input", text: buffer });
  }
  return s;
}

const changed = (version: string): DiskChange => ({ kind: "changed", version });
const gone: DiskChange = { kind: "removed", version: null };
const KEPT = "a.txt changed on disk — your edits are kept; Save will ask before overwriting.";
const REMOVED = "a.txt was removed from disk — Save will write it again.";

describe("outside changes", () => {
  it.each([
    ["the version the text holds", opened(), doc, changed("v1"), null, "/d/a.txt"],
    ["another document", opened(), other, changed("v2"), null, "/d/a.txt"],
    ["a clean document: read it again", opened(), doc, changed("v2"), changed("v2"), "/d/a.txt"],
    ["a clean edit: read it again", opened("one"), doc, changed("v2"), changed("v2"), "/d/a.txt"],
    ["unsaved edits: warn", opened("two"), doc, changed("v2"), changed("v2"), KEPT],
    ["a removal: warn", opened(), doc, gone, gone, REMOVED],
    ["a removal under edits: warn", opened("two"), doc, gone, gone, REMOVED],
  ])("weighs a change to %s", (_, s, target, change, disk, text) => {
    const next = reduce(s, { type: "diskChanged", doc: target, change });
    expect(next.disk).toEqual(disk);
    expect(next.status.text).toBe(text);
    expect(next.text).toBe("one");
    expect(next.buffer).toBe(s.buffer);
  });

  it.each([
    ["its own write is silent", "v2", null, "Saved — /d/a.txt"],
    ["another program's later write is read again", "v3", changed("v3"), "Saved — /d/a.txt"],
  ])("holds changes during a save, then: %s", (_, seen, disk, text) => {
    let s = reduce(opened("two"), { type: "saveStarted" });
    s = reduce(s, { type: "diskChanged", doc, change: changed(seen) });
    expect([s.disk, s.held, s.status.text]).toEqual([
      null,
      { doc, change: changed(seen) },
      "/d/a.txt",
    ]);
    const outcome = { mode: "saved", path: "/d/a.txt" } as const;
    s = reduce(s, { type: "saved", doc, text: "two", outcome, version: "v2" });
    expect([s.saving, s.held, s.disk, s.version, s.status.text]).toEqual([
      0,
      null,
      disk,
      "v2",
      text,
    ]);
  });

  it("weighs a held change against the old version when the save did not happen", () => {
    for (const end of [{ type: "saveDeclined" }, { type: "saveFailed", reason: "EIO" }] as const) {
      let s = reduce(opened("two"), { type: "saveStarted" });
      s = reduce(s, { type: "diskChanged", doc, change: changed("v5") });
      s = reduce(s, end);
      expect([s.saving, s.held, s.disk, s.buffer]).toEqual([0, null, changed("v5"), "two"]);
    }
  });

  it.each([
    ["a change being read again", opened(), changed("v2")],
    ["a change under unsaved edits", opened("two"), changed("v2")],
    ["a removal", opened(), gone],
  ])("takes another report of %s as none", (_, start, change) => {
    const s = reduce(start, { type: "diskChanged", doc, change });
    // Each report is an object of its own, as each event from the watch is.
    expect(reduce(s, { type: "diskChanged", doc, change: { ...change } })).toBe(s);
  });

  it("applies a reload only for the change it answers, and never over new edits", () => {
    const change = changed("v2");
    const s = reduce(opened(), { type: "diskChanged", doc, change });
    const reload = { type: "reloaded", doc, change, text: "two", version: "v2" } as const;
    const done = reduce(s, reload);
    expect([done.text, done.version, done.disk, done.status]).toEqual([
      "two",
      "v2",
      null,
      { text: "Reloaded — /d/a.txt changed on disk.", tone: "info" },
    ]);
    // A newer change came meanwhile: this read is stale.
    const newer = reduce(s, { type: "diskChanged", doc, change: changed("v3") });
    expect(reduce(newer, reload)).toBe(newer);
    // Edits began while the read was under way: kept, with the warning.
    const edited = reduce(reduce(s, { type: "edit" }), { type: "input", text: "mine" });
    const kept = reduce(edited, reload);
    expect([kept.text, kept.buffer, kept.disk, kept.status.text]).toEqual([
      "one",
      "mine",
      change,
      KEPT,
    ]);
  });
});

describe("folders shown in part", () => {
  const start = initialReaderState({ theme: "dark", zoom: 100, treeW: 260, outline: false });
  const whole = { root: "notes", tree: [] };
  it.each([
    [["depth"], "Folder shown in part — notes: folders nested too deep are left out."],
    [["entries"], "Folder shown in part — notes: too many entries to list them all."],
    [["size"], "Folder shown in part — notes: too many long names to list them all."],
    [["time"], "Folder shown in part — notes: listing stopped after a few seconds."],
    [
      ["entries", "depth", "time"],
      "Folder shown in part — notes: too many entries to list them all; folders nested too deep are left out; listing stopped after a few seconds.",
    ],
  ] as const)("says why for %j, opened or dropped, and again once the file closes", (cut, text) => {
    const folder = { root: "notes", tree: [], cut };
    const warn = { text, tone: "warn" };
    expect(reduce(start, { type: "folderOpened", folder }).status).toEqual(warn);
    expect(reduce(opened(), { type: "folderDropped", folder }).status).toEqual(warn);
    const withFile = reduce(reduce(start, { type: "folderOpened", folder }), {
      type: "opened",
      doc,
      text: "one",
      version: "v1",
    });
    expect(reduce(withFile, { type: "closeFile" }).status).toEqual(warn);
  });

  it("keeps the plain messages for a whole folder", () => {
    expect(reduce(start, { type: "folderOpened", folder: whole }).status).toEqual({
      text: "Folder: notes",
      tone: "info",
    });
    expect(reduce(opened(), { type: "folderDropped", folder: whole }).status.text).toBe("/d/a.txt");
  });
});

describe("the folder on disk", () => {
  const file = (path: string) => ({
    kind: "file" as const,
    name: path.slice(path.lastIndexOf("/") + 1),
    path,
    ref: path,
  });
  /** `doc` open with edits, from folder /d holding it and /d/sub (collapsed). */
  function inFolder(): ReaderState {
    let s = reduce(opened("two"), {
      type: "folderDropped",
      folder: {
        root: "d",
        path: "/d",
        tree: [
          { kind: "dir", name: "sub", path: "/d/sub", children: [file("/d/sub/x.md")] },
          file("/d/a.txt"),
        ],
      },
    });
    s = reduce(s, { type: "collapsed", collapsed: new Set(["/d/sub"]) });
    return s;
  }

  it.each([
    {
      what: "a rename of the open document moves it, edits and all",
      changes: {
        changes: [{ path: "", children: [file("/d/z.txt")] }],
        renamed: [["/d/a.txt", "/d/z.txt"]],
      },
      doc: "/d/z.txt",
      collapsed: ["/d/sub"],
      status: "a.txt was renamed on disk — now /d/z.txt",
    },
    {
      what: "a renamed folder stays collapsed under its new name",
      changes: {
        changes: [
          {
            path: "",
            children: [
              { kind: "dir", name: "s2", path: "/d/s2", children: [file("/d/s2/x.md")] },
              file("/d/a.txt"),
            ],
          },
        ],
        renamed: [["/d/sub", "/d/s2"]],
      },
      doc: "/d/a.txt",
      collapsed: ["/d/s2"],
      status: "/d/a.txt",
    },
    {
      what: "a report for another folder changes nothing",
      path: "/elsewhere",
      changes: { changes: [{ path: "", children: [] }], renamed: [["/d/a.txt", "/d/z.txt"]] },
      doc: "/d/a.txt",
      collapsed: ["/d/sub"],
      status: "/d/a.txt",
    },
  ] as const)("$what", ({ changes, path, doc: at, collapsed, status }) => {
    const s = inFolder();
    const next = reduce(s, {
      type: "folderChanged",
      path: path ?? "/d",
      changes: changes as unknown as FolderChanges,
    });
    expect([next.doc?.path, [...next.collapsed], next.status.text, next.buffer]).toEqual([
      at,
      collapsed,
      status,
      "two",
    ]);
  });
});

describe("an export that left images as links", () => {
  const start = initialReaderState({ theme: "dark", zoom: 100, treeW: 260, outline: false });
  const reduce = readerReducer("Ctrl+S");
  it.each([
    [{ mode: "saved", path: "/d/a.html" }, 0, "HTML written — /d/a.html", "ok"],
    [
      { mode: "saved", path: "/d/a.html" },
      1,
      "HTML written — /d/a.html (1 image past the 25 MB embedding limit left as a link)",
      "warn",
    ],
    [
      { mode: "downloaded", name: "a.html" },
      3,
      "HTML downloaded as a.html (3 images past the 25 MB embedding limit left as links)",
      "warn",
    ],
  ] as const)("%j with %i linked says %j", (outcome, linked, text, tone) => {
    expect(reduce(start, { type: "exported", outcome, linked }).status).toEqual({ text, tone });
  });
});
