import { describe, expect, it } from "vitest";
import type { TreeNode } from "./sources/types";
import { allDirPaths, toggled } from "./tree";

const file = (path: string): TreeNode => ({
  kind: "file",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: path,
});
const dir = (path: string, children: TreeNode[]): TreeNode => ({
  kind: "dir",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  children,
});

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
