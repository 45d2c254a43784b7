// Tree entries for tests, named after the last component of their path.
import type { TreeNode } from "../sources/types";

export const file = (path: string): TreeNode => ({
  kind: "file",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: path,
});

export const dir = (path: string, children: TreeNode[]): TreeNode => ({
  kind: "dir",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  children,
});
