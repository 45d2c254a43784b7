// In-memory stand-ins for the browser's file and directory handles and for the
// items of a drop, shaped like the parts of the real API the browser source uses.
import type { DirectoryHandle, FileHandle, WritableFile } from "./browser";

/** A DOMException-like failure, as the browser's file operations reject with. */
export function domError(name: string, message = name): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

/** How a fake file handle misbehaves, if at all. */
export interface FileFaults {
  /** `getFile` rejects with this. */
  read?: Error;
  /** `createWritable` rejects with this. */
  open?: Error;
  /** The stream's `write` rejects with this. */
  write?: Error;
}

/** A file held in memory; a write lands only when its stream is closed. */
export class MemFile implements FileHandle {
  readonly kind = "file";
  faults: FileFaults = {};
  /** Every text a stream committed, in order. */
  readonly writes: string[] = [];
  aborted = 0;

  constructor(
    readonly name: string,
    public bytes: Uint8Array = new Uint8Array(),
    public lastModified = 1_000,
  ) {}

  static text(name: string, text: string, lastModified?: number): MemFile {
    return new MemFile(name, new TextEncoder().encode(text), lastModified);
  }

  async getFile(): Promise<File> {
    if (this.faults.read) throw this.faults.read;
    return new File([this.bytes.slice()], this.name, { lastModified: this.lastModified });
  }

  async createWritable(): Promise<WritableFile> {
    if (this.faults.open) throw this.faults.open;
    let pending = "";
    return {
      write: async (data: string) => {
        if (this.faults.write) throw this.faults.write;
        pending += data;
      },
      close: async () => {
        this.bytes = new TextEncoder().encode(pending);
        this.lastModified += 1;
        this.writes.push(pending);
      },
      abort: async () => {
        this.aborted += 1;
      },
    };
  }
}

/** A directory held in memory, listed in the order its entries were given. */
export class MemDir implements DirectoryHandle {
  readonly kind = "directory";
  /** `entries` fails with this once the listing reaches it. */
  listFault: Error | null = null;

  constructor(
    readonly name: string,
    readonly children: (MemFile | MemDir)[] = [],
  ) {}

  async *entries(): AsyncGenerator<[string, MemFile | MemDir]> {
    for (const child of this.children) yield [child.name, child];
    if (this.listFault) throw this.listFault;
  }
}

/** A file object with text content. */
export function textFile(name: string, text = ""): File {
  return new File([text], name);
}

/** What a fake drop item offers. */
export interface FakeItem {
  readonly kind: string;
  getAsFile(): File | null;
  getAsFileSystemHandle?(): Promise<FileHandle | DirectoryHandle | null | undefined>;
}

/** A handle request that answers no handle the way Chromium does, with undefined. */
export const NO_HANDLE_UNDEFINED = Symbol("undefined handle");

/**
 * A drop item of kind "file". With `handle` (null included) the item offers a
 * handle request answering it; without, the browser offers no handles.
 */
export function fileItem(
  file: File | null,
  handle?: FileHandle | DirectoryHandle | null | Error | typeof NO_HANDLE_UNDEFINED,
): FakeItem {
  const item: FakeItem = { kind: "file", getAsFile: () => file };
  if (handle === undefined) return item;
  if (handle === NO_HANDLE_UNDEFINED) {
    return { ...item, getAsFileSystemHandle: () => Promise.resolve(undefined) };
  }
  return {
    ...item,
    getAsFileSystemHandle: () =>
      handle instanceof Error ? Promise.reject(handle) : Promise.resolve(handle),
  };
}

export function stringItem(): FakeItem {
  return { kind: "string", getAsFile: () => null };
}

/** A drop event carrying `items`; null stands for an event without transferred data. */
export function dropEvent(items: readonly FakeItem[] | null): DragEvent {
  return { dataTransfer: items ? { items } : null } as unknown as DragEvent;
}
