import { describe, expect, it } from "vitest";
import type { TreeNode } from "../sources/types";
import { applyTreeChanges, renamedCollapsed, renamedPath } from "./treeChanges";
import { dir, file } from "../testing/treeNodes";

/** Each row as "path" (files) or "path/" (folders), depth first. */
const paths = (nodes: TreeNode[]): string[] =>
  nodes.flatMap((n) => (n.kind === "dir" ? [`${n.path}/`, ...paths(n.children)] : [n.path]));

const tree = (): TreeNode[] => [
  dir("/r/a", [dir("/r/a/b", [file("/r/a/b/deep.md")]), file("/r/a/one.md")]),
  dir("/r/z", [file("/r/z/z.md")]),
  file("/r/top.md"),
];

/** The rows of `tree()` itself. */
const UNCHANGED = [
  "/r/a/",
  "/r/a/b/",
  "/r/a/b/deep.md",
  "/r/a/one.md",
  "/r/z/",
  "/r/z/z.md",
  "/r/top.md",
];

describe("applyTreeChanges", () => {
  it.each([
    {
      what: "the top listing",
      changes: [{ path: "", children: [file("/r/new.md")] }],
      rows: ["/r/new.md"],
    },
    {
      what: "a nested listing",
      changes: [{ path: "/r/a/b", children: [file("/r/a/b/deep.md"), file("/r/a/b/e.md")] }],
      rows: [
        "/r/a/",
        "/r/a/b/",
        "/r/a/b/deep.md",
        "/r/a/b/e.md",
        "/r/a/one.md",
        "/r/z/",
        "/r/z/z.md",
        "/r/top.md",
      ],
    },
    {
      what: "two listings side by side",
      changes: [
        { path: "/r/a", children: [file("/r/a/one.md")] },
        { path: "/r/z", children: [] },
      ],
      rows: ["/r/a/", "/r/a/one.md", "/r/z/", "/r/top.md"],
    },
    {
      what: "a folder no longer in the tree (skipped)",
      changes: [{ path: "/r/gone", children: [file("/r/gone/x.md")] }],
      rows: UNCHANGED,
    },
    {
      // "/r/a/b" is not inside "/r/a/bc": paths match whole components.
      what: "a folder whose path only starts like another's",
      changes: [{ path: "/r/a/bc", children: [] }],
      rows: UNCHANGED,
    },
  ])("replaces $what", ({ changes, rows }) => {
    expect(paths(applyTreeChanges(tree(), changes))).toEqual(rows);
  });

  it("keeps what did not change as the same objects, and the tree itself when nothing applied", () => {
    const before = tree();
    const after = applyTreeChanges(before, [{ path: "/r/a/b", children: [] }]);
    expect(after).not.toBe(before);
    expect(after[1]).toBe(before[1]);
    expect(after[2]).toBe(before[2]);
    expect((after[0] as { children: TreeNode[] }).children[1]).toBe(
      (before[0] as { children: TreeNode[] }).children[1],
    );
    expect(applyTreeChanges(before, [{ path: "/r/gone", children: [] }])).toBe(before);
  });
});

describe("renamedCollapsed", () => {
  it.each([
    {
      what: "a collapsed folder and the ones inside it follow its rename",
      collapsed: ["/r/a", "/r/a/b", "/r/z"],
      renamed: [["/r/a", "/r/x"]],
      after: ["/r/x", "/r/x/b", "/r/z"],
    },
    {
      what: "a sibling whose name starts alike stays",
      collapsed: ["/r/ab", "/r/a/b"],
      renamed: [["/r/a", "/r/x"]],
      after: ["/r/ab", "/r/x/b"],
    },
    {
      what: "renames one after the other apply in turn",
      collapsed: ["/r/a/b"],
      renamed: [
        ["/r/a", "/r/x"],
        ["/r/x/b", "/r/x/c"],
      ],
      after: ["/r/x/c"],
    },
  ])("$what", ({ collapsed, renamed, after }) => {
    const pairs = renamed as [string, string][];
    expect([...renamedCollapsed(new Set(collapsed), pairs)]).toEqual(after);
  });

  it("answers the same set when no collapsed folder was renamed", () => {
    const collapsed = new Set(["/r/z"]);
    expect(renamedCollapsed(collapsed, [["/r/a", "/r/x"]])).toBe(collapsed);
    expect(renamedCollapsed(collapsed, [])).toBe(collapsed);
  });
});

describe("renamedPath", () => {
  it.each([
    { what: "a file renamed", renamed: [["/r/a.md", "/r/b.md"]], after: "/r/b.md" },
    {
      what: "its folder renamed",
      renamed: [["/r/d", "/r/e"]],
      path: "/r/d/a.md",
      after: "/r/e/a.md",
    },
    {
      what: "the folder reported before the file inside it, by its old path",
      path: "/r/d/a.md",
      renamed: [
        ["/r/d", "/r/e"],
        ["/r/d/a.md", "/r/d/b.md"],
      ],
      after: "/r/e/b.md",
    },
    {
      what: "the file renamed after its folder, by its new path",
      path: "/r/d/a.md",
      renamed: [
        ["/r/d", "/r/e"],
        ["/r/e/a.md", "/r/e/b.md"],
      ],
      after: "/r/e/b.md",
    },
    {
      what: "a sibling whose name starts alike",
      path: "/r/ab.md",
      renamed: [["/r/a", "/r/x"]],
      after: null,
    },
  ])("follows $what", ({ path, renamed, after }) => {
    expect(renamedPath(path ?? "/r/a.md", renamed as [string, string][])).toBe(after);
  });
});
