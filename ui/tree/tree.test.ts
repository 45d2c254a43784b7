import { describe, expect, it } from "vitest";
import type { TreeNode } from "../sources/types";
import { allDirPaths, type FileNode, isOpenEntry, toggled } from "./tree";
import { dir, file } from "../testing/treeNodes";

describe("allDirPaths", () => {
  it("lists every directory at every depth, each before its descendants, and no file", () => {
    const tree = [
      dir("/r/a", [dir("/r/a/b", [dir("/r/a/b/c", [file("/r/a/b/c/x.md")])]), file("/r/a/y.md")]),
      file("/r/z.md"),
      dir("/r/d", [file("/r/d/w.txt")]),
    ];
    expect(allDirPaths(tree)).toEqual(["/r/a", "/r/a/b", "/r/a/b/c", "/r/d"]);
  });

  it("is empty for a tree without directories, or no tree", () => {
    expect(allDirPaths([file("/r/a.md")])).toEqual([]);
    expect(allDirPaths([])).toEqual([]);
  });

  it("walks a tree far deeper than the call stack", () => {
    let tree: TreeNode[] = [file("/x.md")];
    for (let i = 100_000; i > 0; i--) tree = [dir(`/${i}`, tree)];
    const paths = allDirPaths(tree);
    expect(paths).toHaveLength(100_000);
    expect([paths[0], paths[99_999]]).toEqual(["/1", "/100000"]);
  });
});

describe("isOpenEntry", () => {
  const shownAlike = (ref: unknown): FileNode => ({
    kind: "file",
    name: "caf\uFFFD.md",
    path: "/d/caf\uFFFD.md",
    ref,
  });
  const handle = { kind: "handle" };
  it.each([
    ["the same path and ref", shownAlike("\0/d/caf%E9.md"), "\0/d/caf%E9.md", true],
    ["a name shown alike with other bytes", shownAlike("\0/d/caf%E8.md"), "\0/d/caf%E9.md", false],
    ["the same path, refs that are not strings", shownAlike(handle), { kind: "file" }, true],
    ["the same path, no ref to compare", shownAlike("\0/d/caf%E9.md"), undefined, true],
  ])("%s", (_, entry, ref, open) => {
    expect(isOpenEntry(entry, "/d/caf\uFFFD.md", ref)).toBe(open);
  });

  it("is false for another path or none", () => {
    const entry: FileNode = { kind: "file", name: "a.md", path: "/r/a.md", ref: "/r/a.md" };
    expect(isOpenEntry(entry, "/r/b.md", "/r/a.md")).toBe(false);
    expect(isOpenEntry(entry, null, null)).toBe(false);
  });
});

describe("toggled", () => {
  it.each([
    [[], "/a", ["/a"]],
    [["/a", "/b"], "/a", ["/b"]],
    [["/b"], "/a", ["/b", "/a"]],
  ])("toggles %j by %s into %j, leaving the old set alone", (before, path, after) => {
    const old = new Set(before);
    expect([...toggled(old, path)]).toEqual(after);
    expect([...old]).toEqual(before);
  });
});
