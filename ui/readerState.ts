// The reader window's state and every change to it, as one pure reducer: the
// flows of ReaderApp start the source's operations and report their outcomes here.
import type { Prefs, UiMode } from "./prefs";
import { docKey, moveTo, NO_HISTORY, stepTarget, visit, type History } from "./reader/history";
import type { DiskChange, DocRef, FolderChanges, FolderResult, SaveOutcome } from "./sources/types";
import { bufferHolds, bufferText, type EditBuffer } from "./editor/editBuffer";
import { fileAt, renamedCollapsed, renamedPath, withTreeChanges } from "./treeChanges";
import { isSavedMessage, messages, type StatusMessage } from "./status";
import { withBomOf } from "./text/byteOrderMark";
import { withLineEndingsOf } from "./text/lineEndings";
import { isMarkdownName } from "./text/names";
import { foldersAround } from "./tree";

export type ViewMode = "rendered" | "raw";

/** A window of help over the reader: the keyboard shortcuts, or about the app. */
export type HelpWindow = "shortcuts" | "about";

export interface ReaderState {
  readonly doc: DocRef | null;
  /** The open document's content as last read or saved. */
  readonly text: string;
  /** Present while editing: the edited text (see editor/editBuffer). */
  readonly buffer: EditBuffer | null;
  readonly view: ViewMode;
  readonly zoom: number;
  readonly treeW: number;
  readonly folder: FolderResult | null;
  readonly collapsed: ReadonlySet<string>;
  readonly status: StatusMessage;
  readonly dragging: boolean;
  readonly mode: UiMode;
  /** Whether the theme panel shows; the theme state itself lives with the appearance code. */
  readonly panelOpen: boolean;
  /** The version of the open document that `text` holds; null when unknown. */
  readonly version: string | null;
  /** The latest change another program made to the open document, not yet taken in. */
  readonly disk: DiskChange | null;
  /** Saves in flight; outside changes wait for them in `held`. */
  readonly saving: number;
  readonly held: { readonly doc: DocRef; readonly change: DiskChange } | null;
  /** Whether the outline shows beside the document (remembered). */
  readonly outline: boolean;
  /** Whether the folder tree shows while a folder is open. */
  readonly treeShown: boolean;
  readonly help: HelpWindow | null;
  /** The documents (and places in them) gone to, for Back and Forward. */
  readonly history: History;
  /** Whether web images show. */
  readonly remote: RemoteImages;
  /** Whether single keys move through the document (a preference). */
  readonly singleKeys: boolean;
}

export interface RemoteImages {
  /** In every document without asking (a preference). */
  readonly always: boolean;
  /** Over plain http too (a preference). */
  readonly http: boolean;
  /** Documents (by `docKey`) whose web images the reader loaded this session. */
  readonly loaded: ReadonlySet<string>;
}

/** Whether `doc`'s web images show under `remote`. */
export function remoteAllowed(remote: RemoteImages, doc: DocRef | null): boolean {
  return doc !== null && (remote.always || remote.loaded.has(docKey(doc)));
}

/** Back has somewhere to go. */
export function canGoBack(s: ReaderState): boolean {
  return stepTarget(s.history, -1) !== null;
}

/** Forward has somewhere to go. */
export function canGoForward(s: ReaderState): boolean {
  return stepTarget(s.history, 1) !== null;
}

export function isEditing(s: ReaderState): boolean {
  return s.buffer !== null;
}

export function isDirty(s: ReaderState): boolean {
  return s.buffer !== null && !bufferHolds(s.buffer, s.text);
}

/** The text on show: the edit buffer's whole text while editing, else the text. */
export function shownText(s: ReaderState): string {
  return s.buffer === null ? s.text : bufferText(s.buffer);
}

export function initialReaderState(prefs: Prefs): ReaderState {
  return {
    doc: null,
    text: "",
    buffer: null,
    view: "rendered",
    zoom: prefs.zoom,
    treeW: prefs.treeW,
    folder: null,
    collapsed: new Set(),
    status: messages.start(),
    dragging: false,
    mode: prefs.theme,
    panelOpen: false,
    version: null,
    disk: null,
    saving: 0,
    held: null,
    history: NO_HISTORY,
    remote: {
      always: prefs.remoteImages ?? false,
      http: prefs.httpImages ?? false,
      loaded: new Set(),
    },
    outline: prefs.outline,
    treeShown: true,
    help: null,
    singleKeys: prefs.singleKeys ?? true,
  };
}

export type ReaderAction =
  /**
   * A read completed: show the document unless that would drop unsaved edits
   * other than `discarding`, the ones the user agreed to let go.
   */
  | {
      readonly type: "opened";
      readonly doc: DocRef;
      readonly text: string;
      readonly version: string | null;
      readonly discarding?: EditBuffer | undefined;
      /** Where the reader was in what was on show, for its history entry. */
      readonly left?: number;
      /** A history move: the index of the entry now on show; otherwise a new entry. */
      readonly move?: number;
    }
  /** A move within the open document (a link to one of its headings): a new history entry. */
  | { readonly type: "visited"; readonly left: number }
  /** A history move within the open document: entry `to` is on show. */
  | { readonly type: "moved"; readonly to: number; readonly left: number }
  /** The reader asked for the open document's web images. */
  | { readonly type: "remoteLoaded"; readonly doc: DocRef }
  /** A web-image preference changed. */
  | { readonly type: "remotePrefs"; readonly always?: boolean; readonly http?: boolean }
  | { readonly type: "readFailed"; readonly doc: DocRef; readonly reason: unknown }
  | { readonly type: "folderOpened"; readonly folder: FolderResult }
  /** A dropped folder replaces the tree without a message, unless it is shown in part. */
  | { readonly type: "folderDropped"; readonly folder: FolderResult }
  /** Closes the document, unless that would drop unsaved edits other than `discarding`. */
  | { readonly type: "closeFile"; readonly discarding?: EditBuffer | undefined }
  | { readonly type: "closeFolder" }
  /** The folder watched as `path` changed on disk. */
  | { readonly type: "folderChanged"; readonly path: string; readonly changes: FolderChanges }
  /** The open document `doc` was renamed on disk to `to`; its text and edits stay. */
  | { readonly type: "docRenamed"; readonly doc: DocRef; readonly to: DocRef }
  | { readonly type: "edit" }
  /** The editor's content changed: its text, or the editor's document. */
  | { readonly type: "input"; readonly text: EditBuffer }
  | { readonly type: "cancel" }
  | { readonly type: "saveStarted" }
  | {
      readonly type: "saved";
      readonly doc: DocRef;
      readonly text: string;
      readonly outcome: SaveOutcome;
      /** The document's version after the save; null when unknown. */
      readonly version: string | null;
    }
  | { readonly type: "saveFailed"; readonly reason: unknown }
  /** The user would not overwrite another program's change: nothing was written. */
  | { readonly type: "saveDeclined" }
  /** Another program changed or removed `doc` (reported by a watch, or found by a look). */
  | { readonly type: "diskChanged"; readonly doc: DocRef; readonly change: DiskChange }
  /** `doc` read again after `change`. */
  | {
      readonly type: "reloaded";
      readonly doc: DocRef;
      readonly change: DiskChange;
      readonly text: string;
      readonly version: string | null;
    }
  | {
      readonly type: "reloadFailed";
      readonly doc: DocRef;
      readonly change: DiskChange;
      readonly reason: unknown;
    }
  /** `linked`: images the export left as links to their files (past its embedding limit). */
  | { readonly type: "exported"; readonly outcome: SaveOutcome; readonly linked?: number }
  | { readonly type: "exportFailed"; readonly reason: unknown }
  | { readonly type: "view"; readonly view: ViewMode }
  | { readonly type: "flipMode" }
  | { readonly type: "zoom"; readonly zoom: number }
  | { readonly type: "treeW"; readonly treeW: number }
  | { readonly type: "collapsed"; readonly collapsed: ReadonlySet<string> }
  | { readonly type: "dragging"; readonly dragging: boolean }
  | { readonly type: "say"; readonly status: StatusMessage }
  | { readonly type: "togglePanel" }
  | { readonly type: "closePanel" }
  | { readonly type: "mode"; readonly mode: UiMode }
  | { readonly type: "toggleOutline" }
  | { readonly type: "toggleTree" }
  | { readonly type: "help"; readonly help: HelpWindow | null }
  | { readonly type: "singleKeys"; readonly on: boolean };

/** The reducer for a platform whose save shortcut is written `saveKey` ("⌘S", "Ctrl+S"). */
export function readerReducer(saveKey: string) {
  return (s: ReaderState, a: ReaderAction): ReaderState => {
    switch (a.type) {
      case "opened":
        // A read that completes while edits are unsaved must not drop them.
        if (isDirty(s) && s.buffer !== a.discarding)
          return { ...s, status: messages.unsavedOpen(saveKey) };
        return {
          ...s,
          doc: a.doc,
          text: a.text,
          buffer: null,
          view: isMarkdownName(a.doc.name) ? "rendered" : "raw",
          status: messages.opened(a.doc.path),
          version: a.version,
          disk: null,
          history:
            a.move === undefined
              ? visit(s.history, a.doc, a.left)
              : moveTo(s.history, a.move, a.left),
          collapsed: revealed(s, a.doc),
        };
      case "visited":
        if (!s.doc) return s;
        return { ...s, history: visit(s.history, s.doc, a.left, true) };
      case "moved":
        return { ...s, history: moveTo(s.history, a.to, a.left) };
      case "remoteLoaded": {
        const loaded = new Set(s.remote.loaded).add(docKey(a.doc));
        return { ...s, remote: { ...s.remote, loaded } };
      }
      case "remotePrefs":
        return {
          ...s,
          remote: {
            ...s.remote,
            always: a.always ?? s.remote.always,
            http: a.http ?? s.remote.http,
          },
        };
      case "readFailed":
        return { ...s, status: messages.readFailed(a.doc.name, a.reason) };
      case "folderOpened":
        return {
          ...s,
          treeShown: true,
          folder: a.folder,
          collapsed: new Set(),
          status: folderStatus(a.folder),
        };
      case "folderDropped":
        return {
          ...s,
          treeShown: true,
          folder: a.folder,
          collapsed: new Set(),
          status: a.folder.cut?.length ? folderStatus(a.folder) : s.status,
        };
      case "closeFile":
        if (!s.doc) return s;
        if (isDirty(s) && s.buffer !== a.discarding)
          return { ...s, status: messages.unsavedClose(saveKey) };
        return {
          ...s,
          doc: null,
          text: "",
          buffer: null,
          panelOpen: false,
          status: s.folder ? folderStatus(s.folder) : messages.start(),
          version: null,
          disk: null,
        };
      case "closeFolder":
        return {
          ...s,
          folder: null,
          collapsed: new Set(),
          status: s.doc ? messages.opened(s.doc.path) : messages.start(),
        };
      case "folderChanged": {
        if (!s.folder || s.folder.path !== a.path) return s;
        const folder = withTreeChanges(s.folder, a.changes.changes);
        const collapsed = renamedCollapsed(s.collapsed, a.changes.renamed);
        const next =
          folder === s.folder && collapsed === s.collapsed ? s : { ...s, folder, collapsed };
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
      }
      case "docRenamed":
        if (s.doc !== a.doc) return s;
        return { ...s, doc: a.to, disk: null, status: messages.renamed(a.doc.name, a.to.path) };
      case "edit":
        // The editor shows in the Raw view, so Edit from the Rendered view goes there.
        if (!s.doc || s.buffer !== null) return s;
        return { ...s, buffer: s.text, view: "raw" };
      case "input": {
        if (s.buffer === null || !s.doc) return s;
        // A bare string comes with line feeds alone (as a text field has it) and
        // without the text's byte-order mark, which a save writes back.
        const buffer =
          typeof a.text === "string"
            ? withBomOf(s.text, withLineEndingsOf(s.text, a.text))
            : a.text;
        const next = { ...s, buffer };
        // A save's "Saved" never stands over edits made after it.
        return isSavedMessage(s.status) && isDirty(next)
          ? { ...next, status: messages.edited(s.doc.path) }
          : next;
      }
      case "cancel":
        if (s.buffer === null) return s;
        return { ...s, buffer: null, status: messages.editCancelled() };
      case "saveStarted":
        return { ...s, saving: s.saving + 1 };
      case "saved":
        return releaseHeld(applySave(saveEnded(s), a.doc, a.text, a.outcome, a.version));
      case "saveFailed":
        return releaseHeld({ ...saveEnded(s), status: messages.saveFailed(a.reason) });
      case "saveDeclined":
        return releaseHeld(saveEnded(s));
      case "diskChanged":
        return takeChange(s, a.doc, a.change);
      case "reloaded":
        if (s.doc !== a.doc || s.disk !== a.change) return s;
        // Edits begun while the read was under way are kept; Cancel reads it again.
        if (isDirty(s)) return { ...s, status: messages.editsKept(a.doc.name) };
        return {
          ...s,
          text: a.text,
          buffer: s.buffer === null ? null : a.text,
          version: a.version,
          disk: null,
          status: messages.reloaded(a.doc.path),
        };
      case "reloadFailed":
        if (s.doc !== a.doc || s.disk !== a.change) return s;
        return { ...s, disk: null, status: messages.readFailed(a.doc.name, a.reason) };
      case "exported":
        switch (a.outcome.mode) {
          case "saved":
            return { ...s, status: linkedToo(messages.exportWritten(a.outcome.path), a.linked) };
          case "downloaded":
            return { ...s, status: linkedToo(messages.exportDownloaded(a.outcome.name), a.linked) };
          default:
            return { ...s, status: messages.exportCancelled() };
        }
      case "exportFailed":
        return { ...s, status: messages.exportFailed(a.reason) };
      case "view":
        return { ...s, view: a.view };
      case "flipMode":
        return { ...s, mode: s.mode === "dark" ? "light" : "dark" };
      case "zoom":
        return { ...s, zoom: a.zoom };
      case "treeW":
        return { ...s, treeW: a.treeW };
      case "collapsed":
        return { ...s, collapsed: a.collapsed };
      case "dragging":
        return s.dragging === a.dragging ? s : { ...s, dragging: a.dragging };
      case "say":
        return { ...s, status: a.status };
      case "togglePanel":
        return { ...s, panelOpen: !s.panelOpen };
      case "closePanel":
        return { ...s, panelOpen: false };
      case "mode":
        return s.mode === a.mode ? s : { ...s, mode: a.mode };
      case "toggleOutline":
        return { ...s, outline: !s.outline };
      case "toggleTree":
        return { ...s, treeShown: !s.treeShown };
      case "help":
        return { ...s, help: a.help };
      case "singleKeys":
        return { ...s, singleKeys: a.on };
    }
  };
}

/** An export's message, saying so when images were left as links. */
function linkedToo(done: StatusMessage, linked: number | undefined): StatusMessage {
  return linked ? messages.exportImagesLinked(done, linked) : done;
}

/** The collapsed folders with those around `doc` opened, so its row shows in the tree. */
function revealed(s: ReaderState, doc: DocRef): ReadonlySet<string> {
  const around = s.folder ? foldersAround(s.folder.tree, doc.path) : null;
  if (!around?.some((dir) => s.collapsed.has(dir))) return s.collapsed;
  const next = new Set(s.collapsed);
  for (const dir of around) next.delete(dir);
  return next;
}

/** The status line for a folder on show: its name, or why it is shown in part. */
function folderStatus(folder: FolderResult): StatusMessage {
  return folder.cut?.length
    ? messages.folderCut(folder.root, folder.cut)
    : messages.folder(folder.root);
}

/**
 * A save's outcome. "saved" becomes the text only while the same document is
 * open, and ends editing only while the buffer still holds the saved text, so
 * a late answer never replaces another document nor drops later keystrokes.
 * The write supersedes whatever another program had done to the file before.
 */
function applySave(
  s: ReaderState,
  doc: DocRef,
  text: string,
  outcome: SaveOutcome,
  version: string | null,
): ReaderState {
  switch (outcome.mode) {
    case "saved": {
      if (s.doc !== doc) return s;
      const buffer = s.buffer !== null && bufferHolds(s.buffer, text) ? null : s.buffer;
      return { ...s, text, buffer, version, disk: null, status: messages.saved(outcome.path) };
    }
    case "downloaded":
      return { ...s, status: messages.savedAsDownload(outcome.name) };
    default:
      return s;
  }
}

function saveEnded(s: ReaderState): ReaderState {
  return { ...s, saving: Math.max(0, s.saving - 1) };
}

/** Once no save is in flight, the change that came meanwhile is weighed against the new version. */
function releaseHeld(s: ReaderState): ReaderState {
  if (s.saving > 0 || !s.held) return s;
  return takeChange({ ...s, held: null }, s.held.doc, s.held.change);
}

/**
 * An outside change to `doc`. A change to the version the text already holds
 * (a look that found nothing new, the app's own save seen by the watch) is none,
 * and so is another report of the change already in `disk`. A removal and a change
 * under unsaved edits are reported and keep everything; any other change is
 * left in `disk` for the window to read the document again.
 */
function takeChange(s: ReaderState, doc: DocRef, change: DiskChange): ReaderState {
  if (s.doc !== doc) return s;
  if (change.version === s.version) return s.disk ? { ...s, disk: null } : s;
  if (s.disk && change.version === s.disk.version) return s;
  // Only the version a save answers tells its own write from another program's.
  if (s.saving > 0) return { ...s, held: { doc, change } };
  if (change.kind === "removed") return { ...s, disk: change, status: messages.removed(doc.name) };
  if (isDirty(s)) return { ...s, disk: change, status: messages.editsKept(doc.name) };
  return { ...s, disk: change };
}
