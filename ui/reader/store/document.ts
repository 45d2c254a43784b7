// The open document's changes: read, closed, edited, saved, exported, renamed,
// and changed by another program.
import { bufferHolds, type EditBuffer } from "../../document/editor/editBuffer";
import type { DiskChange, DocRef, SaveOutcome } from "../../sources/types";
import { isSavedMessage, messages, type StatusMessage } from "../status";
import { withBomOf } from "../../text/byteOrderMark";
import { withLineEndingsOf } from "../../text/lineEndings";
import { isMarkdownName } from "../../text/names";
import { moveTo, visit } from "../history";
import { folderStatus, revealed } from "./folder";
import { isDirty, type Handlers, type ReaderState } from "./state";

export type DocumentAction =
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
  | { readonly type: "readFailed"; readonly doc: DocRef; readonly reason: unknown }
  /** Closes the document, unless that would drop unsaved edits other than `discarding`. */
  | { readonly type: "closeFile"; readonly discarding?: EditBuffer | undefined }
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
  | { readonly type: "exportFailed"; readonly reason: unknown };

/** The document's changes for a platform whose save shortcut is written `saveKey`. */
export function documentHandlers(saveKey: string): Handlers<DocumentAction> {
  return {
    opened: (s, a) => {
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
    },
    readFailed: (s, a) => ({ ...s, status: messages.readFailed(a.doc.name, a.reason) }),
    closeFile: (s, a) => {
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
    },
    docRenamed: (s, a) =>
      s.doc !== a.doc
        ? s
        : { ...s, doc: a.to, disk: null, status: messages.renamed(a.doc.name, a.to.path) },
    // The editor shows in the Raw view, so Edit from the Rendered view goes there.
    edit: (s) => (!s.doc || s.buffer !== null ? s : { ...s, buffer: s.text, view: "raw" }),
    input: (s, a) => {
      if (s.buffer === null || !s.doc) return s;
      // A bare string comes with line feeds alone (as a text field has it) and
      // without the text's byte-order mark, which a save writes back.
      const buffer =
        typeof a.text === "string" ? withBomOf(s.text, withLineEndingsOf(s.text, a.text)) : a.text;
      const next = { ...s, buffer };
      // A save's "Saved" never stands over edits made after it.
      return isSavedMessage(s.status) && isDirty(next)
        ? { ...next, status: messages.edited(s.doc.path) }
        : next;
    },
    cancel: (s) =>
      s.buffer === null ? s : { ...s, buffer: null, status: messages.editCancelled() },
    saveStarted: (s) => ({ ...s, saving: s.saving + 1 }),
    saved: (s, a) => releaseHeld(applySave(saveEnded(s), a.doc, a.text, a.outcome, a.version)),
    saveFailed: (s, a) => releaseHeld({ ...saveEnded(s), status: messages.saveFailed(a.reason) }),
    saveDeclined: (s) => releaseHeld(saveEnded(s)),
    diskChanged: (s, a) => takeChange(s, a.doc, a.change),
    reloaded: (s, a) => {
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
    },
    reloadFailed: (s, a) =>
      s.doc !== a.doc || s.disk !== a.change
        ? s
        : { ...s, disk: null, status: messages.readFailed(a.doc.name, a.reason) },
    exported: (s, a) => {
      switch (a.outcome.mode) {
        case "saved":
          return { ...s, status: linkedToo(messages.exportWritten(a.outcome.path), a.linked) };
        case "downloaded":
          return { ...s, status: linkedToo(messages.exportDownloaded(a.outcome.name), a.linked) };
        default:
          return { ...s, status: messages.exportCancelled() };
      }
    },
    exportFailed: (s, a) => ({ ...s, status: messages.exportFailed(a.reason) }),
  };
}

/** An export's message, saying so when images were left as links. */
function linkedToo(done: StatusMessage, linked: number | undefined): StatusMessage {
  return linked ? messages.exportImagesLinked(done, linked) : done;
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
