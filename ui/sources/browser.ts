// The document source in an ordinary browser: the File System Access pickers
// and handles where the browser has them, an input element where it does not,
// and downloads for whatever cannot be written in place.
import { findInBrowserFolder, newFindWorker, type FindWorker } from "../folderFind/browserFind";
import { declaresEntities, sniffImageType, SVG_HEAD_BYTES } from "../render/imageType";
import { decodeUtf8Strict } from "../text/decodeUtf8Strict";
import { isTextName, TEXT_EXTENSIONS, TEXT_FILTER_LABEL } from "../text/names";
import { sortTree } from "../text/sortTree";
import {
  MAX_TREE_DEPTH,
  type DocImages,
  type DocRef,
  type DocSource,
  type DropResult,
  type FolderFindBatch,
  type FolderQuery,
  type FolderResult,
  type FolderSearch,
  type LinkTarget,
  type SaveOutcome,
  type ScanCut,
  type TreeNode,
  type UnsavedText,
} from "./types";

// The parts of the File System Access API this source uses, typed here because
// the DOM library lacks the pickers and drop handles, and lists directories only
// with its async-iterable extension. Real handles satisfy these shapes.

/** A writable stream opened on a file handle. */
export interface WritableFile {
  write(data: string): Promise<void>;
  close(): Promise<void>;
  abort(reason?: unknown): Promise<void>;
}

/** A handle on one file: read afresh on every `getFile`, writable in place. */
export interface FileHandle {
  readonly kind: "file";
  readonly name: string;
  getFile(): Promise<File>;
  createWritable(): Promise<WritableFile>;
}

/** A handle on a directory, listed entry by entry, and walked by name where the browser can. */
export interface DirectoryHandle {
  readonly kind: "directory";
  readonly name: string;
  entries(): AsyncIterable<[string, FileHandle | DirectoryHandle]>;
  getDirectoryHandle?(name: string): Promise<DirectoryHandle>;
  getFileHandle?(name: string): Promise<FileHandle>;
}

/** One group of the file picker's types: a description and media types with extensions. */
export interface FilePickerType {
  readonly description: string;
  readonly accept: Readonly<Record<string, readonly string[]>>;
}

/** The file picker's options, as far as this source sets them. */
export interface OpenFilePickerOptions {
  readonly multiple?: boolean;
  readonly excludeAcceptAllOption?: boolean;
  readonly types?: readonly FilePickerType[];
}

/** The window's pickers; either may be missing, depending on the browser. */
export interface PickerHost {
  showOpenFilePicker?(options?: OpenFilePickerOptions): Promise<FileHandle[]>;
  showDirectoryPicker?(): Promise<DirectoryHandle>;
}

/**
 * One item of a drop's transferred data; `getAsFileSystemHandle` only where
 * offered. Chromium answers undefined rather than null for a file it has no
 * handle for (a file put into the data by a script).
 */
interface DropItem {
  readonly kind: string;
  getAsFile(): File | null;
  getAsFileSystemHandle?(): Promise<FileHandle | DirectoryHandle | null | undefined>;
}

/** An opened folder, for a document found in it: the folder's handle and the document's path there. */
export interface FolderPlace {
  readonly root: DirectoryHandle;
  readonly path: string;
}

/** What a `DocRef` made by this source carries in `ref`. */
export type BrowserRef =
  | { readonly kind: "handle"; readonly handle: FileHandle; readonly folder?: FolderPlace }
  | { readonly kind: "file"; readonly file: File };

/**
 * The first segment of the file: URL a folder's documents are placed under, so
 * an address that leads out of the folder ("../x", "/etc/x") loses it and
 * names nothing.
 */
const FOLDER_ROOT = "/ivrel-folder/";

/** The file: URL of the path `path` inside an opened folder. */
export function folderUrl(path: string): string {
  return "file://" + FOLDER_ROOT + path.split("/").map(encodeURIComponent).join("/");
}

/** The path inside the opened folder that a file: URL names, or null when it leads out of it. */
export function folderPathOf(url: URL): string | null {
  if (url.protocol !== "file:" || url.host !== "" || !url.pathname.startsWith(FOLDER_ROOT)) {
    return null;
  }
  try {
    return decodeURIComponent(url.pathname.slice(FOLDER_ROOT.length));
  } catch {
    return null;
  }
}

/** The handle at `path` below `root`, by name; rejects as the browser does (NotFoundError, TypeMismatchError). */
async function walk(
  root: DirectoryHandle,
  path: string,
): Promise<FileHandle | DirectoryHandle | null> {
  const names = path.split("/").filter((n) => n !== "");
  let dir = root;
  for (const [i, name] of names.entries()) {
    if (!dir.getDirectoryHandle || !dir.getFileHandle) return null;
    if (i === names.length - 1) {
      try {
        return await dir.getFileHandle(name);
      } catch (reason) {
        if (!isTypeMismatch(reason)) throw reason;
        return await dir.getDirectoryHandle(name);
      }
    }
    dir = await dir.getDirectoryHandle(name);
  }
  return dir;
}

/** A URL's path for the status line, escapes decoded where they are text. */
function shownUrlPath(url: URL): string {
  try {
    return decodeURIComponent(url.pathname);
  } catch {
    return url.pathname;
  }
}

function isTypeMismatch(reason: unknown): boolean {
  return typeof reason === "object" && reason !== null && "name" in reason
    ? reason.name === "TypeMismatchError"
    : false;
}

/** The largest image the page shows or embeds, as under the host. */
const IMAGE_LIMIT = 50 * 1024 * 1024;

/** The dotted document extensions, Markdown ones or the others. */
const dotted = (markdown: boolean) =>
  TEXT_EXTENSIONS.filter((e) => e.markdown === markdown).map((e) => `.${e.name}`);

/** The file picker's one group of types; the picker keeps its own "all files" choice. */
export const PICKER_TYPES: readonly FilePickerType[] = [
  {
    description: TEXT_FILTER_LABEL,
    accept: { "text/plain": dotted(false), "text/markdown": dotted(true) },
  },
];

/** The input element's accept list: every extension in the dialogs' order, then the media types. */
export const ACCEPT = [
  ...TEXT_EXTENSIONS.map((e) => `.${e.name}`),
  "text/plain",
  "text/markdown",
].join(",");

/** How long a download keeps its object URL. */
export const REVOKE_AFTER_MS = 5000;

/** `name` without the part from its last "." on, plus ".html". */
export function exportFileName(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot < 0 ? name : name.slice(0, dot)}.html`;
}

/**
 * Offers `content` as a download named `name` (the browser may rename it to
 * avoid a clash). The object URL is released REVOKE_AFTER_MS later.
 */
export function downloadBlob(name: string, content: string, mediaType: string): SaveOutcome {
  const url = URL.createObjectURL(new Blob([content], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
  return { mode: "downloaded", name };
}

function handleDoc(handle: FileHandle): DocRef {
  return { name: handle.name, path: handle.name, ref: { kind: "handle", handle } };
}

function fileDoc(file: File): DocRef {
  return { name: file.name, path: file.name, ref: { kind: "file", file } };
}

/**
 * The text documents below `directory`, unsorted: hidden entries (a leading
 * ".") are skipped, directories without any document below them are left out,
 * and every path is `prefix` joined with the entry names by "/". Folders more
 * than `levels` below are not listed; then `cut` gets "depth". A failure to
 * list any directory fails the whole scan.
 */
export async function scanDirectoryHandle(
  directory: DirectoryHandle,
  prefix: string,
  levels: number = MAX_TREE_DEPTH,
  cut: ScanCut[] = [],
  root: DirectoryHandle = directory,
): Promise<TreeNode[]> {
  const list: TreeNode[] = [];
  for await (const [name, handle] of directory.entries()) {
    if (name.startsWith(".")) continue;
    const path = prefix === "" ? name : `${prefix}/${name}`;
    if (handle.kind === "directory") {
      if (levels === 0) {
        if (!cut.includes("depth")) cut.push("depth");
        continue;
      }
      const children = await scanDirectoryHandle(handle, path, levels - 1, cut, root);
      if (children.length > 0) list.push({ kind: "dir", name, path, children });
    } else if (isTextName(name)) {
      const ref: BrowserRef = { kind: "handle", handle, folder: { root, path } };
      list.push({ kind: "file", name, path, ref });
    }
  }
  return list;
}

async function scanFolder(directory: DirectoryHandle): Promise<FolderResult> {
  const cut: ScanCut[] = [];
  const tree = sortTree(await scanDirectoryHandle(directory, "", MAX_TREE_DEPTH, cut));
  return cut.length > 0 ? { root: directory.name, tree, cut } : { root: directory.name, tree };
}

/** The version of a file as this source sees it: its size and modification time. */
function versionOf(file: File): string {
  return `${file.size}:${file.lastModified}`;
}

function isNotFound(reason: unknown): boolean {
  return typeof reason === "object" && reason !== null && "name" in reason
    ? reason.name === "NotFoundError"
    : false;
}

function browserRef(doc: DocRef): BrowserRef {
  return doc.ref as BrowserRef;
}

function folderOf(doc: DocRef): FolderPlace | null {
  const ref = browserRef(doc);
  return ref.kind === "handle" ? (ref.folder ?? null) : null;
}

export class BrowserDocSource implements DocSource {
  readonly platform = "web";
  /** Files picked through the file picker come with handles, which can be written. */
  readonly canWriteInPlace: boolean;
  /** Present only where the browser has the directory picker. */
  declare readonly openFolder?: () => Promise<FolderResult | null>;
  private readonly hasFilePicker: boolean;

  /**
   * Detects the pickers of `host` (the page's window) once; later calls go
   * through `host`, so the pickers run with the window as their receiver.
   */
  constructor(
    private readonly host: PickerHost = window as unknown as PickerHost,
    private readonly findWorker: () => FindWorker | null = newFindWorker,
  ) {
    this.hasFilePicker = typeof host.showOpenFilePicker === "function";
    this.canWriteInPlace = this.hasFilePicker;
    if (typeof host.showDirectoryPicker === "function") {
      this.openFolder = () => this.pickFolder();
    }
  }

  /** The file picker where there is one, else an input element; null when cancelled. */
  async openFile(): Promise<DocRef | null> {
    if (!this.hasFilePicker) return this.openWithInput();
    try {
      const [handle] = await this.host.showOpenFilePicker!({
        multiple: false,
        excludeAcceptAllOption: false,
        types: PICKER_TYPES,
      });
      return handle ? handleDoc(handle) : null;
    } catch {
      return null;
    }
  }

  /**
   * Resolves on the input element's change or cancel; a browser that reports
   * neither leaves the promise pending, which nobody waits on.
   */
  private openWithInput(): Promise<DocRef | null> {
    return new Promise((resolve) => {
      const input = document.createElement("input");
      input.type = "file";
      input.accept = ACCEPT;
      input.addEventListener("change", () => {
        const file = input.files?.[0];
        resolve(file ? fileDoc(file) : null);
      });
      input.addEventListener("cancel", () => resolve(null));
      input.click();
    });
  }

  private async pickFolder(): Promise<FolderResult | null> {
    try {
      return await scanFolder(await this.host.showDirectoryPicker!());
    } catch {
      return null;
    }
  }

  /** A scanned folder's documents searched in a worker, through their handles. */
  findInFolder(
    folder: FolderResult,
    query: FolderQuery,
    unsaved: readonly UnsavedText[],
    onBatch: (batch: FolderFindBatch) => void,
  ): FolderSearch | null {
    return findInBrowserFolder(folder, query, unsaved, onBatch, this.findWorker);
  }

  /**
   * The file's current bytes (a handle is read afresh), decoded as strict
   * UTF-8; a byte-order mark stays, as the host's reads keep it, so that a
   * save writes it back.
   */
  async readDoc(doc: DocRef): Promise<string> {
    const ref = browserRef(doc);
    const file = ref.kind === "handle" ? await ref.handle.getFile() : ref.file;
    return decodeUtf8Strict(await file.arrayBuffer(), true);
  }

  /**
   * The document's version now, to compare with the one seen when it was read:
   * size and modification time of a handle's current file; null when that file
   * is gone. A file object from the input element or a drop never changes.
   */
  async docVersion(doc: DocRef): Promise<string | null> {
    const ref = browserRef(doc);
    if (ref.kind === "file") return versionOf(ref.file);
    try {
      return versionOf(await ref.handle.getFile());
    } catch (reason) {
      if (isNotFound(reason)) return null;
      throw reason;
    }
  }

  /** Writes through the handle; any failure there, or a plain file, downloads instead. */
  async saveDoc(doc: DocRef, text: string): Promise<SaveOutcome> {
    const ref = browserRef(doc);
    if (ref.kind === "handle" && (await writeInPlace(ref.handle, text))) {
      return { mode: "saved", path: doc.path };
    }
    return downloadBlob(doc.name, text, "text/plain");
  }

  /** Always a download, named after the document with ".html". */
  async exportHtml(doc: DocRef, html: string): Promise<SaveOutcome> {
    return downloadBlob(exportFileName(doc.name), html, "text/html");
  }

  /** A document of an opened folder has a place there; a file opened alone has none. */
  docBase(doc: DocRef): string | null {
    const folder = folderOf(doc);
    return folder ? folderUrl(folder.path) : null;
  }

  /**
   * Images of a document in an opened folder, read through the folder's
   * handles: regular images of at most 50 MB, shown through object URLs that
   * `dispose` releases. Web images cannot be fetched here.
   */
  imagesOf(doc: DocRef): DocImages {
    const folder = folderOf(doc);
    const made: string[] = [];
    let live = true;
    const data = async (url: URL): Promise<Blob | null> => {
      const path = folderPathOf(url);
      if (!folder || path === null) return null;
      try {
        const handle = await walk(folder.root, path);
        if (handle?.kind !== "file") return null;
        const file = await handle.getFile();
        if (file.size > IMAGE_LIMIT) return null;
        const head = new Uint8Array(await file.slice(0, SVG_HEAD_BYTES).arrayBuffer());
        const type = sniffImageType(head);
        if (type === "image/svg+xml" && declaresEntities(await file.text())) return null;
        return type ? new Blob([file], { type }) : null;
      } catch {
        return null;
      }
    };
    return {
      local: async (url) => {
        const blob = await data(url);
        if (!blob || !live) return null;
        const address = URL.createObjectURL(blob);
        made.push(address);
        return address;
      },
      data,
      dispose: () => {
        live = false;
        for (const address of made.splice(0)) URL.revokeObjectURL(address);
      },
    };
  }

  /** A document of the same opened folder, found through its handles. */
  async linkTarget(from: DocRef, url: string): Promise<LinkTarget> {
    const folder = folderOf(from);
    const address = new URL(url);
    const path = folderPathOf(address);
    if (!folder || path === null) return { kind: "missing", path: shownUrlPath(address) };
    const missing = { kind: "missing", path } as const;
    try {
      const handle = await walk(folder.root, path);
      if (!handle) return missing;
      if (handle.kind === "directory") return { kind: "other" };
      const ref: BrowserRef = { kind: "handle", handle, folder: { root: folder.root, path } };
      return { kind: "doc", doc: { name: handle.name, path, ref } };
    } catch (reason) {
      if (isNotFound(reason) || isTypeMismatch(reason)) return missing;
      throw reason;
    }
  }

  /**
   * The text documents and the last folder of a page drop. Everything the items
   * hold is taken before the first wait: the browser empties the transferred
   * data once the event's dispatch ends. A failed handle request or folder scan
   * fails the whole drop.
   */
  async handleDrop(event: DragEvent): Promise<DropResult> {
    const items: DropItem[] = event.dataTransfer ? Array.from(event.dataTransfer.items) : [];
    const taken = items
      .filter((item) => item.kind === "file")
      .map((item) => {
        const request = item.getAsFileSystemHandle?.();
        // Awaited in order below; this only keeps an early failure from going unhandled.
        request?.catch(() => {});
        return { file: item.getAsFile(), request };
      });
    const docs: DocRef[] = [];
    let folder: FolderResult | undefined;
    for (const { file, request } of taken) {
      const handle = request ? await request : null;
      if (!handle) {
        if (file && isTextName(file.name)) docs.push(fileDoc(file));
      } else if (handle.kind === "directory") {
        folder = await scanFolder(handle);
      } else if (isTextName(handle.name)) {
        docs.push(handleDoc(handle));
      }
    }
    return folder ? { docs, folder } : { docs };
  }
}

/** True when `text` was written through `handle`; false on any failure, refusal included. */
async function writeInPlace(handle: FileHandle, text: string): Promise<boolean> {
  let writable: WritableFile;
  try {
    writable = await handle.createWritable();
  } catch {
    return false;
  }
  try {
    await writable.write(text);
    await writable.close();
    return true;
  } catch {
    // Leaves the file as it was: the browser discards what an aborted stream wrote.
    await writable.abort().catch(() => {});
    return false;
  }
}
