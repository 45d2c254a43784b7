// The reader window's state: its shape, its start and what is read off it. The
// changes to it are the reducer's, one file per concern, assembled in index.ts.
import type { Prefs, UiMode } from "../../platform/prefs";
import { bufferHolds, bufferText, type EditBuffer } from "../../document/editor/editBuffer";
import type { DiskChange, DocRef, FolderResult } from "../../sources/types";
import { messages, type StatusMessage } from "../status";
import { docKey, NO_HISTORY, stepTarget, type History } from "../history";

export type ViewMode = "rendered" | "raw";

/** A window of help over the reader: the keyboard shortcuts, or about the app. */
export type HelpWindow = "shortcuts" | "about";

export interface ReaderState {
  readonly doc: DocRef | null;
  /** The open document's content as last read or saved. */
  readonly text: string;
  /** Present while editing: the edited text (see document/editor/editBuffer). */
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

/**
 * The changes one concern makes: for each of its actions, the state that
 * action leaves. The reducer is the union of every concern's table.
 */
export type Handlers<A extends { readonly type: string }> = {
  readonly [K in A["type"]]: (s: ReaderState, a: Extract<A, { readonly type: K }>) => ReaderState;
};
