// The open folder's changes: opened, dropped, closed, changed on disk, and its
// collapsed rows.
import type { DocRef, FolderChanges, FolderResult } from "../../sources/types";
import { messages, type StatusMessage } from "../status";
import { foldersAround } from "../../tree/tree";
import { fileAt, renamedCollapsed, renamedPath, withTreeChanges } from "../../tree/treeChanges";
import type { Handlers, ReaderState } from "./state";

export type FolderAction =
  | { readonly type: "folderOpened"; readonly folder: FolderResult }
  /** A dropped folder replaces the tree without a message, unless it is shown in part. */
  | { readonly type: "folderDropped"; readonly folder: FolderResult }
  | { readonly type: "closeFolder" }
  /** The folder watched as `path` changed on disk. */
  | { readonly type: "folderChanged"; readonly path: string; readonly changes: FolderChanges }
  | { readonly type: "collapsed"; readonly collapsed: ReadonlySet<string> };

export const folderHandlers: Handlers<FolderAction> = {
  folderOpened: (s, a) => ({
    ...s,
    treeShown: true,
    folder: a.folder,
    collapsed: new Set(),
    status: folderStatus(a.folder),
  }),
  folderDropped: (s, a) => ({
    ...s,
    treeShown: true,
    folder: a.folder,
    collapsed: new Set(),
    status: a.folder.cut?.length ? folderStatus(a.folder) : s.status,
  }),
  closeFolder: (s) => ({
    ...s,
    folder: null,
    collapsed: new Set(),
    status: s.doc ? messages.opened(s.doc.path) : messages.start(),
  }),
  folderChanged: (s, a) => {
    if (!s.folder || s.folder.path !== a.path) return s;
    const folder = withTreeChanges(s.folder, a.changes.changes);
    const collapsed = renamedCollapsed(s.collapsed, a.changes.renamed);
    const next = folder === s.folder && collapsed === s.collapsed ? s : { ...s, folder, collapsed };
    // The open document follows a rename of itself or of a folder above it
    // to its entry in the tree, edits and all.
    const open = s.doc;
    const moved = open && renamedPath(open.path, a.changes.renamed);
    // Only where its old name is gone: a save that moved the old file aside is no rename.
    const entry =
      open && moved && !fileAt(folder.tree, open.path) ? fileAt(folder.tree, moved) : undefined;
    if (!open || entry?.kind !== "file") return next;
    const doc = { name: entry.name, path: entry.path, ref: entry.ref };
    return { ...next, doc, disk: null, status: messages.renamed(open.name, doc.path) };
  },
  collapsed: (s, a) => ({ ...s, collapsed: a.collapsed }),
};

/** The collapsed folders with those around `doc` opened, so its row shows in the tree. */
export function revealed(s: ReaderState, doc: DocRef): ReadonlySet<string> {
  const around = s.folder ? foldersAround(s.folder.tree, doc.path) : null;
  if (!around?.some((dir) => s.collapsed.has(dir))) return s.collapsed;
  const next = new Set(s.collapsed);
  for (const dir of around) next.delete(dir);
  return next;
}

/** The status line for a folder on show: its name, or why it is shown in part. */
export function folderStatus(folder: FolderResult): StatusMessage {
  return folder.cut?.length
    ? messages.folderCut(folder.root, folder.cut)
    : messages.folder(folder.root);
}
