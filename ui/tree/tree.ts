// The folder tree's pure helpers: the directory paths Collapse all uses, the
// collapsed set after one directory is toggled, which entry is open and which
// entries show. They walk the tree with stacks of their own, so no depth
// overflows the page's.
import type { TreeNode } from "../sources/types";

export type FileNode = Extract<TreeNode, { kind: "file" }>;

/** The path of every directory in `tree`, at every depth, each before its descendants. */
export function allDirPaths(tree: readonly TreeNode[]): string[] {
  const out: string[] = [];
  const stack = [...tree].reverse();
  for (let node = stack.pop(); node; node = stack.pop()) {
    if (node.kind !== "dir") continue;
    out.push(node.path);
    for (let i = node.children.length - 1; i >= 0; i--) stack.push(node.children[i]!);
  }
  return out;
}

/** A new set: `collapsed` without `path` when it held it, with it otherwise. */
export function toggled(collapsed: ReadonlySet<string>, path: string): ReadonlySet<string> {
  const next = new Set(collapsed);
  if (!next.delete(path)) next.add(path);
  return next;
}

/**
 * Whether `entry` is the open document: the same path and, where both refs
 * are strings (the host's paths, exact where the path shown has U+FFFD in
 * place of bytes), the same ref too, so two names shown alike stay apart.
 */
export function isOpenEntry(entry: FileNode, path: string | null, ref: unknown): boolean {
  if (entry.path !== path) return false;
  return typeof entry.ref !== "string" || typeof ref !== "string" || entry.ref === ref;
}

/**
 * The paths of the directories that hold the file at `path`, outermost first;
 * null when no file of `tree` has that path.
 */
export function foldersAround(tree: readonly TreeNode[], path: string): string[] | null {
  const stack: { node: TreeNode; dirs: string[] }[] = tree.map((node) => ({ node, dirs: [] }));
  for (let item = stack.pop(); item; item = stack.pop()) {
    const { node, dirs } = item;
    if (node.kind === "file") {
      if (node.path === path) return dirs;
      continue;
    }
    const inside = [...dirs, node.path];
    for (const child of node.children) stack.push({ node: child, dirs: inside });
  }
  return null;
}

/** Whether the entry at `path` shows: it is in `tree` and no directory above it is collapsed. */
export function isShownEntry(
  tree: readonly TreeNode[],
  collapsed: ReadonlySet<string>,
  path: string,
): boolean {
  const stack = [...tree];
  for (let node = stack.pop(); node; node = stack.pop()) {
    if (node.path === path) return true;
    if (node.kind === "dir" && !collapsed.has(node.path)) stack.push(...node.children);
  }
  return false;
}
