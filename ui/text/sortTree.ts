// Folder-tree order for trees the page scans itself: directories first, then
// names by the user's locale collation, at every level (walked with a stack of
// its own, so any depth is safe).
import type { TreeNode } from "../sources/types";

function compareEntries(a: TreeNode, b: TreeNode): number {
  if (a.kind !== b.kind) return a.kind === "dir" ? -1 : 1;
  return a.name.localeCompare(b.name);
}

/** Sorts `list` in place (stable), then every directory's children; answers `list`. */
export function sortTree(list: TreeNode[]): TreeNode[] {
  const lists = [list];
  for (let next = lists.pop(); next; next = lists.pop()) {
    next.sort(compareEntries);
    for (const entry of next) if (entry.kind === "dir") lists.push(entry.children);
  }
  return list;
}
