import { describe, expect, it } from "vitest";
import type { TreeNode } from "../sources/types";
import { sortTree } from "./sortTree";

const file = (name: string, path = name): TreeNode => ({ kind: "file", name, path, ref: path });
const dir = (name: string, children: TreeNode[], path = name): TreeNode => ({
  kind: "dir",
  name,
  path,
  children,
});

function names(list: TreeNode[]): unknown[] {
  return list.map((n) => (n.kind === "dir" ? [n.name, names(n.children)] : n.name));
}

describe("sortTree", () => {
  it("puts directories first, then names by locale collation, and answers the same list", () => {
    const list = [
      file("b.md"),
      dir("z", [file("x.md", "z/x.md")]),
      file("a.md"),
      dir("Alpha", [file("y.md")]),
    ];
    const sorted = sortTree(list);
    expect(sorted).toBe(list);
    expect(names(sorted)).toEqual([["Alpha", ["y.md"]], ["z", ["x.md"]], "a.md", "b.md"]);
  });

  it("sorts every level below", () => {
    const list = [
      dir("docs", [file("b.txt"), dir("sub", [file("d.md"), file("C.md")]), file("A.md")]),
    ];
    expect(names(sortTree(list))).toEqual([["docs", [["sub", ["C.md", "d.md"]], "A.md", "b.txt"]]]);
  });

  it("keeps entries that compare equal in their order", () => {
    const list = [file("same", "first"), file("same", "second"), file("same", "third")];
    expect(sortTree(list).map((n) => n.path)).toEqual(["first", "second", "third"]);
  });

  it("sorts a tree far deeper than the call stack", () => {
    let top: TreeNode[] = [file("b.md"), file("a.md")];
    for (let i = 0; i < 100_000; i++) top = [file("z.md"), dir("sub", top)];
    sortTree(top);
    let at: TreeNode[] = top;
    // One assertion for all the levels: 100,000 of them would take seconds on their own.
    const misordered: number[] = [];
    for (let i = 0; i < 100_000; i++) {
      if (at.length !== 2 || at[0]!.name !== "sub" || at[1]!.name !== "z.md") misordered.push(i);
      at = (at[0] as Extract<TreeNode, { kind: "dir" }>).children;
    }
    expect(misordered).toEqual([]);
    expect(at.map((n) => n.name)).toEqual(["a.md", "b.md"]);
  }, 30_000);

  it("leaves the empty list empty", () => {
    expect(sortTree([])).toEqual([]);
  });
});
