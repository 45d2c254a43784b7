// The document-source interface: the one way the reader window reaches files,
// folders, dialogs and drops, whatever the page runs in.

/** The window's handle on one openable document. Only the source that made it reads `ref`. */
export interface DocRef {
  /** The file name: shown, decides Markdown against plain text, names exports and downloads. */
  readonly name: string;
  /** Shown after opening; compared with tree entries. Absolute under the host. */
  readonly path: string;
  /** What the source needs to read and write the document; opaque to everyone else. */
  readonly ref: unknown;
}

/** What a save or an export did. */
export type SaveOutcome =
  /** `version`: the document's version after the write, where the source learns it from the write. */
  | { readonly mode: "saved"; readonly path: string; readonly version?: string }
  | { readonly mode: "downloaded"; readonly name: string }
  | { readonly mode: "cancelled" };

/** One entry of a scanned folder; directories hold their (non-empty) children. */
export type TreeNode =
  | { readonly kind: "dir"; readonly name: string; readonly path: string; children: TreeNode[] }
  | { readonly kind: "file"; readonly name: string; readonly path: string; readonly ref: unknown };

/**
 * How many folder levels below an opened folder a source lists (the host lists
 * as many): the tree pane nests one list per level, and deeper nesting would
 * overflow the page's stack as it renders.
 */
export const MAX_TREE_DEPTH = 128;

/**
 * Why a scan shows only part of a folder: too many entries, folders nested
 * too deep, too much text, or out of time.
 */
export type ScanCut = "entries" | "depth" | "size" | "time";

/** A scanned folder: its display name (not its path) and its entries. */
export interface FolderResult {
  readonly root: string;
  /** Where the source can name the folder again (to watch it): its path, opaque to the window. */
  readonly path?: string;
  readonly tree: TreeNode[];
  /** Present only when the scan stopped short, with every reason that applied. */
  readonly cut?: readonly ScanCut[];
}

/** What a drop yielded: openable documents in drop order, and at most one folder. */
export interface DropResult {
  readonly docs: readonly DocRef[];
  readonly folder?: FolderResult;
}

/** Another program changed, removed or renamed the watched document. */
export type DiskChange =
  | {
      readonly kind: "changed" | "removed";
      /** The document's version now; null once it is gone. */
      readonly version: string | null;
    }
  /** Renamed in its folder: the same document, now reached as `to`. */
  | { readonly kind: "renamed"; readonly version: string | null; readonly to: DocRef };

/** One folder of a watched tree whose entries changed: its path ("" for the top) and its new entries. */
export interface TreeChange {
  readonly path: string;
  readonly children: TreeNode[];
}

/** What changed in a watched folder since the last report. */
export interface FolderChanges {
  readonly changes: readonly TreeChange[];
  /** Entries renamed in place, as [old path, new path]. */
  readonly renamed: readonly (readonly [string, string])[];
}

/** The images a document refers to, as its source finds them. */
export interface DocImages {
  /**
   * What the page loads for the local image at `url` (a file: URL): an
   * address now or later, or null when the source cannot show it.
   */
  local(url: URL): string | null | Promise<string | null>;
  /** What the page loads for the web image `url` through the source; absent where it cannot fetch. */
  readonly remote?: (url: URL) => string;
  /** The local image's bytes and type, for an export; null when it is no image the source gives. */
  data(url: URL): Promise<Blob | null>;
  /** Releases what `local` made; the addresses it gave stop working. */
  dispose(): void;
}

/** Where a link to a local file leads. */
export type LinkTarget =
  | { readonly kind: "doc"; readonly doc: DocRef }
  /** Nothing there; `path` as shown. */
  | { readonly kind: "missing"; readonly path: string }
  /** Something other than a document (a folder): for the desktop, where there is one. */
  | { readonly kind: "other" };

/** What Find in Folder looks for, and how it matches. */
export interface FolderQuery {
  readonly query: string;
  /** Upper and lower case must match as typed. */
  readonly matchCase: boolean;
  /** A match must start and end at word boundaries. */
  readonly wholeWord: boolean;
  /** The query is a regular expression; else literal, blanks matching any whitespace. */
  readonly regex: boolean;
}

/** One line holding a match. Offsets count UTF-16 code units, as strings do. */
export interface FoundLine {
  /** From 1. */
  readonly line: number;
  /** Where `text` starts in the line (0 unless a long line is shown from its middle). */
  readonly column: number;
  readonly text: string;
  /** The line goes on past `text`. */
  readonly tail?: boolean;
  /** The matches in `text`, as [start, end), in order. */
  readonly marks: readonly (readonly [number, number])[];
}

/** A document of a folder search: its matching lines, or why it could not be searched. */
export interface FoundDoc {
  readonly doc: DocRef;
  /** The folder it is in, relative to the searched one ("" for the top). */
  readonly dir: string;
  /** Lines with a match, all of them (more than `found` holds past the cap). */
  readonly count: number;
  /** The matches on those lines, each counted once. */
  readonly matches: number;
  readonly found: readonly FoundLine[];
  readonly error?: string;
  /** More lines of the document that came just before in the results. */
  readonly continued?: boolean;
}

/** How far a folder search has come; exact counts. */
export interface FolderFindTotals {
  /** Documents gone through. */
  readonly files: number;
  /** Documents with a match. */
  readonly matched: number;
  /** Lines with a match. */
  readonly lines: number;
  /** Lines sent with their text. */
  readonly shown: number;
  /** Lines not sent, and the documents holding them. */
  readonly more: number;
  readonly moreDocs: number;
  /** Documents that could not be searched. */
  readonly failed: number;
}

/** Results as they are found, in the tree's order. */
export interface FolderFindBatch extends FolderFindTotals {
  readonly docs: readonly FoundDoc[];
}

/** A finished (or stopped) search. */
export interface FolderFindSummary extends FolderFindTotals {
  /** Present when only part of the folder was walked, as for its tree. */
  readonly cut?: readonly ScanCut[];
  readonly stopped: boolean;
}

/** A folder search under way. */
export interface FolderSearch {
  /** The totals once it ends; fails with the message (a pattern that does not compile). */
  readonly done: Promise<FolderFindSummary>;
  /** Stops it: no batch arrives after this. */
  cancel(): void;
}

/** A document's unsaved text, searched instead of the document. */
export interface UnsavedText {
  readonly doc: DocRef;
  readonly text: string;
}

/** Where an export goes, chosen before it is composed. */
export interface ExportPlace {
  /** What the source writes to. */
  readonly ref: string;
  /** The place as a file: URL, against which the export's links are written. */
  readonly url: string;
}

/**
 * Document storage as the reader window sees it. Chosen once per page load;
 * every operation is asynchronous and may fail with a message.
 */
export interface DocSource {
  /** "native" under the desktop host, "web" in a browser. */
  readonly platform: string;
  /** True when `saveDoc` writes the file itself rather than offering a download. */
  readonly canWriteInPlace: boolean;
  /** Lets the user choose one document; null when the user cancels. */
  openFile(): Promise<DocRef | null>;
  /** Lets the user choose a folder, scanned; null on cancel. Absent: no "Open folder…". */
  readonly openFolder?: () => Promise<FolderResult | null>;
  /** The document's whole text; fails when unreadable or not valid UTF-8. */
  readDoc(doc: DocRef): Promise<string>;
  /**
   * Makes `text` the document's content: mode "saved" or "downloaded". With
   * `expect` (a version from `docVersion`), a source that can check it in the
   * same step as the write refuses with CHANGED_ON_DISK when the document is
   * another version by then; a missing document is written again. Sources
   * that cannot check ignore it. A source that knows read-only documents
   * refuses one with READ_ONLY unless `writeReadOnly` (the user agreed); it
   * stays read-only after the write.
   */
  saveDoc(
    doc: DocRef,
    text: string,
    expect?: string,
    writeReadOnly?: boolean,
  ): Promise<SaveOutcome>;
  /**
   * Stores a finished HTML document beside the document; "cancelled" when
   * dismissed. With `to` (from `pickExport`) it goes there unasked.
   */
  exportHtml(doc: DocRef, html: string, to?: ExportPlace): Promise<SaveOutcome>;
  /** Optional: asks where an export of `doc` goes before it is composed; null on cancel. */
  readonly pickExport?: (doc: DocRef) => Promise<ExportPlace | null>;
  /**
   * Optional: the document's place as a file: URL, against which its relative
   * links and images resolve; null when it has none (a file opened alone in a browser).
   */
  readonly docBase?: (doc: DocRef) => string | null;
  /** Optional: the images of `doc`; call `dispose` when it is no longer shown. */
  readonly imagesOf?: (doc: DocRef) => DocImages;
  /**
   * Optional, where the source fetches web images: `doc` is the document whose
   * web images the reader allowed, null for none, and the source fetches web
   * images for it alone until it is told again (whatever in the document asks
   * for one). While that holds, `onRefused` hears why a web image of it was
   * refused where the reader should know (an address that is not public).
   * Called as soon as either changes, before the document's images go in.
   */
  readonly allowWebImages?: (doc: DocRef | null, onRefused: (reason: string) => void) => void;
  /** Optional: what a link in `from` to the local file `url` (a file: URL) leads to. */
  readonly linkTarget?: (from: DocRef, url: string) => Promise<LinkTarget>;
  /**
   * Optional: hands the local file or folder at `url` to the desktop's
   * default application, once the host has checked it; fails with the refusal.
   */
  readonly openOutside?: (url: string) => Promise<void>;
  /** Turns a drop the page received into documents and at most one folder. */
  handleDrop(event: DragEvent): Promise<DropResult>;
  /**
   * Subscribes to drops the host delivers; called once at start where present.
   * `launched` holds the shown paths when they came from a command line or a
   * launch rather than a drop; null for a drop.
   */
  readonly onNativeDrop?: (
    callback: (drop: DropResult, launched: readonly string[] | null) => void,
  ) => void;
  /** Subscribes to a command of the window's menu (the host's "menu-command" event); once at start. */
  readonly onMenuCommand?: (command: string, callback: () => void) => void;
  /**
   * Optional: the document's version on disk now, a token that changes
   * whenever the file is rewritten or replaced; null when it is missing.
   */
  readonly docVersion?: (doc: DocRef) => Promise<string | null>;
  /**
   * Optional: watches `doc` (only one at a time; null stops watching) and calls
   * `onChange` after changes on disk, with the version then; the same version
   * may be reported more than once, and the app's own saves are reported too.
   * `onUnfollowed` hears when the system's limit on watched files keeps the
   * watch from following changes as they happen (the source then looks every
   * few seconds where it can). Resolves once the watch is in place, with the
   * document's version as watching began (null when missing), or undefined
   * where the source has none.
   */
  readonly watchDoc?: (
    doc: DocRef | null,
    onChange: (change: DiskChange) => void,
    onUnfollowed?: () => void,
  ) => Promise<string | null | undefined>;
  /**
   * Optional: watches `folder` (one at a time; null stops watching) and calls
   * `onChange` with the listings that changed on disk; `onUnfollowed` as for
   * `watchDoc`, for the system's limit on watched folders. Resolves once the
   * watch is being set up.
   */
  readonly watchFolder?: (
    folder: FolderResult | null,
    onChange: (changes: FolderChanges) => void,
    onUnfollowed?: () => void,
  ) => Promise<void>;
  /**
   * Optional, present where refs last beyond this run (the host's paths): the
   * folder whose ref is `ref` scanned again, or null when it is no longer a
   * folder. Documents are read again through `readDoc` with their refs.
   */
  readonly reopenFolder?: (ref: string) => Promise<FolderResult | null>;
  /**
   * Optional, with `reopenFolder`: the ref of a scanned folder and its path as
   * shown, or null when it cannot tell.
   */
  readonly folderRef?: (
    folder: FolderResult,
  ) => { readonly ref: string; readonly path: string } | null;
  /** Optional: whether the launch named documents or folders to open (they arrive as a drop). */
  readonly openedWithPaths?: () => Promise<boolean>;
  /**
   * Optional: searches every document of `folder` (one this source scanned)
   * for `query`, `unsaved` texts instead of their documents, and hands
   * `onBatch` the results as they are found, in the tree's order. At most
   * 1,000 lines come with their text; the totals count every one. Null where
   * this folder cannot be searched.
   */
  readonly findInFolder?: (
    folder: FolderResult,
    query: FolderQuery,
    unsaved: readonly UnsavedText[],
    onBatch: (batch: FolderFindBatch) => void,
  ) => FolderSearch | null;
}

/** The page-side object the desktop host injects before the page's scripts. */
export interface HostBridge {
  /** Resolves with the command's JSON value; rejects with the plain message string. */
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Registers a page callback the host can call; answers its id. */
  transformCallback(fn: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  /**
   * The host asks this when the window is to close: "close" closes it;
   * "asking" leaves it open while the page asks the user, who may close it
   * later with the built-in command "shell:window.close".
   */
  setCloseHandler(fn: () => "close" | "asking"): void;
}

declare global {
  interface Window {
    __IVREL__?: HostBridge;
  }
}
