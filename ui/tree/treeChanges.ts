// A watched folder's changes applied to the tree on show: the listings that
// changed replaced, everything else kept as the same objects (so unchanged
// parts render as they were), and collapsed folders followed through renames.
import type { FolderResult, TreeChange, TreeNode } from "../sources/types";

type DirNode = Extract<TreeNode, { kind: "dir" }>;

/**
 * `tree` with the entries of each changed folder replaced. A change for a
 * folder no longer in the tree (already replaced above) is skipped.
 */
export function applyTreeChanges(tree: TreeNode[], changes: readonly TreeChange[]): TreeNode[] {
  let out = tree;
  for (const change of changes) out = replaceListing(out, change.path, change.children);
  return out;
}

/** The copy of `tree` along the way down to folder `path`, whose entries become `children`. */
function replaceListing(tree: TreeNode[], path: string, children: TreeNode[]): TreeNode[] {
  if (path === "") return children;
  // Walk down by the folders whose path leads to `path`, then copy back up.
  const chain: { list: TreeNode[]; index: number }[] = [];
  let list = tree;
  for (;;) {
    const index = list.findIndex(
      (n) => n.kind === "dir" && (n.path === path || path.startsWith(`${n.path}/`)),
    );
    if (index < 0) return tree;
    chain.push({ list, index });
    const dir = list[index] as DirNode;
    if (dir.path === path) break;
    list = dir.children;
  }
  let replaced: TreeNode[] = children;
  for (let i = chain.length - 1; i >= 0; i--) {
    const { list: at, index } = chain[i]!;
    const copy = [...at];
    copy[index] = { ...(at[index] as DirNode), children: replaced };
    replaced = copy;
  }
  return replaced;
}

/** `folder` with `changes` applied, or the same object when nothing applied. */
export function withTreeChanges(
  folder: FolderResult,
  changes: readonly TreeChange[],
): FolderResult {
  const tree = applyTreeChanges(folder.tree, changes);
  return tree === folder.tree ? folder : { ...folder, tree };
}

/** The collapsed set with each renamed folder (and everything below it) under its new path. */
export function renamedCollapsed(
  collapsed: ReadonlySet<string>,
  renamed: readonly (readonly [string, string])[],
): ReadonlySet<string> {
  if (renamed.length === 0) return collapsed;
  let changed = false;
  const out = new Set<string>();
  for (let path of collapsed) {
    for (const [from, to] of renamed) {
      if (path === from || path.startsWith(`${from}/`)) {
        path = to + path.slice(from.length);
        changed = true;
      }
    }
    out.add(path);
  }
  return changed ? out : collapsed;
}

/**
 * Where `path` is after `renamed`, or null when none of them moved it. The
 * monitors of different folders report in no set order (a folder's rename may
 * come before the rename of a file inside it, under its old path), so each
 * rename applies once, the deepest that matches first.
 */
export function renamedPath(
  path: string,
  renamed: readonly (readonly [string, string])[],
): string | null {
  let at = path;
  const left = [...renamed];
  for (;;) {
    let best = -1;
    left.forEach(([from], i) => {
      if (
        (at === from || at.startsWith(`${from}/`)) &&
        (best < 0 || from.length > left[best]![0].length)
      )
        best = i;
    });
    if (best < 0) break;
    const [from, to] = left.splice(best, 1)[0]!;
    at = to + at.slice(from.length);
  }
  return at === path ? null : at;
}

/** The file entry at `path` in `tree`, walking down only the folders that lead there. */
export function fileAt(tree: readonly TreeNode[], path: string): TreeNode | undefined {
  let list = tree;
  for (;;) {
    const node = list.find((n) => n.path === path || path.startsWith(`${n.path}/`));
    if (!node || node.path === path) return node?.kind === "file" ? node : undefined;
    if (node.kind !== "dir") return undefined;
    list = node.children;
  }
}
