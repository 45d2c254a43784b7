// The folder tree's pure helpers: the directory paths Collapse all uses and
// the collapsed set after one directory is toggled.
import type { TreeNode } from "./sources/types";

/** The path of every directory in `tree`, at every depth, each before its descendants. */
export function allDirPaths(tree: readonly TreeNode[]): string[] {
  const out: string[] = [];
  const walk = (nodes: readonly TreeNode[]) => {
    for (const node of nodes) {
      if (node.kind !== "dir") continue;
      out.push(node.path);
      walk(node.children);
    }
  };
  walk(tree);
  return out;
}

/** A new set: `collapsed` without `path` when it held it, with it otherwise. */
export function toggled(collapsed: ReadonlySet<string>, path: string): ReadonlySet<string> {
  const next = new Set(collapsed);
  if (!next.delete(path)) next.add(path);
  return next;
}
