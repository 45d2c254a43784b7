// The open folder's changes: why a folder shows in part, and the tree
// following what changes on disk, the open document with it.
import { describe, expect, it } from "vitest";
import type { FolderChanges } from "../../sources/types";
import { doc, opened, reduce, start } from "../../testing/readerStates";
import type { ReaderState } from ".";

describe("folders shown in part", () => {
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
