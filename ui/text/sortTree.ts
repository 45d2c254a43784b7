// Folder-tree order for trees the page scans itself: directories first, then
// names by the user's locale collation, recursively.
import type { TreeNode } from "../sources/types";

function compareEntries(a: TreeNode, b: TreeNode): number {
  if (a.kind !== b.kind) return a.kind === "dir" ? -1 : 1;
  return a.name.localeCompare(b.name);
}

/** Sorts `list` in place (stable), then every directory's children; answers `list`. */
export function sortTree(list: TreeNode[]): TreeNode[] {
  list.sort(compareEntries);
  for (const entry of list) if (entry.kind === "dir") sortTree(entry.children);
  return list;
}
