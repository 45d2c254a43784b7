// Test doubles for the reader window: a document source whose answers the
// test controls, and a renderer that renders at once on the calling thread.
import type { MarkdownRenderService } from "../render/renderCache";
import type { RenderOutcome } from "../render/renderAsync";
import type {
  DiskChange,
  DocRef,
  DocSource,
  DropResult,
  FolderChanges,
  FolderResult,
  SaveOutcome,
} from "../sources/types";
import { CHANGED_ON_DISK, READ_ONLY } from "../sources/wireMessages";
import { describeHtml } from "../render/document";
import { renderMarkdown } from "../text/markdown";

/** A promise the test settles by hand. */
export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (r: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export const docRef = (path: string): DocRef => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: `ref:${path}`,
});

type Answer<T> = T | Error | string | Deferred<T>;

function answer<T>(a: Answer<T> | undefined, fallback: () => Promise<T>): Promise<T> {
  if (a === undefined) return fallback();
  if (a instanceof Error) return Promise.reject(a);
  if (typeof a === "object" && a !== null && "promise" in a) return a.promise;
  return Promise.resolve(a as T);
}

/** Files keyed by their `ref`; strings are texts, anything else a read failure's reason. */
export class FakeSource implements DocSource {
  platform = "web";
  canWriteInPlace = true;
  files = new Map<string, string | { fail: unknown } | Deferred<string>>();
  picks: Answer<DocRef | null>[] = [];
  folders: Answer<FolderResult | null>[] = [];
  saves: Answer<SaveOutcome>[] = [];
  exports: Answer<SaveOutcome>[] = [];
  /** Answers of `handleDrop`, in turn; an empty drop when none is left. */
  drops: Answer<DropResult>[] = [];
  /**
   * The callbacks the window gave `onNativeDrop`: call one to deliver a host
   * drop (`launched` null), or paths from a command line (their shown paths).
   */
  nativeDrops: ((drop: DropResult, launched: readonly string[] | null) => void)[] = [];
  calls: [string, ...unknown[]][] = [];
  openFolder?: () => Promise<FolderResult | null> = () => {
    this.calls.push(["openFolder"]);
    return answer(this.folders.shift(), () => Promise.resolve(null));
  };

  /** Adds a readable document and answers its ref. */
  add(path: string, text: string | { fail: unknown } | Deferred<string>): DocRef {
    const doc = docRef(path);
    this.files.set(doc.ref as string, text);
    return doc;
  }

  openFile(): Promise<DocRef | null> {
    this.calls.push(["openFile"]);
    return answer(this.picks.shift(), () => Promise.resolve(null));
  }

  readDoc(doc: DocRef): Promise<string> {
    this.calls.push(["readDoc", doc.path]);
    const f = this.files.get(doc.ref as string);
    if (f === undefined) return Promise.reject("No such file or directory (os error 2)");
    if (typeof f === "string") return Promise.resolve(f);
    if ("fail" in f) return Promise.reject(f.fail);
    return f.promise;
  }

  saveDoc(doc: DocRef, text: string): Promise<SaveOutcome> {
    this.calls.push(["saveDoc", doc.path, text]);
    return answer(this.saves.shift(), () => Promise.resolve({ mode: "saved", path: doc.path }));
  }

  exportHtml(doc: DocRef, html: string): Promise<SaveOutcome> {
    this.calls.push(["exportHtml", doc.path, html]);
    return answer(this.exports.shift(), () => Promise.resolve({ mode: "cancelled" }));
  }

  handleDrop(event: DragEvent): Promise<DropResult> {
    this.calls.push(["handleDrop", event.type]);
    return answer(this.drops.shift(), () => Promise.resolve({ docs: [] }));
  }

  onNativeDrop?: (
    callback: (drop: DropResult, launched: readonly string[] | null) => void,
  ) => void = (callback) => {
    this.nativeDrops.push(callback);
  };
}

/** Renders on the spot; `stop` lists texts whose rendering is to be reported as stopped. */
export function syncRenderer(stop: string[] = []): MarkdownRenderService & { texts: string[] } {
  const texts: string[] = [];
  return {
    texts,
    render(text: string): Promise<RenderOutcome> {
      texts.push(text);
      if (stop.includes(text)) {
        return Promise.resolve({ type: "stopped", reason: "test" });
      }
      return Promise.resolve({ type: "rendered", doc: describeHtml(renderMarkdown(text)) });
    },
  };
}

/**
 * A source with document versions and a watch, like the native one: a save
 * given `expect` refuses when the file is another version, a read-only file
 * is written only when the save says so, and every write (the app's own
 * included) is reported to the watch, as the host's is.
 */
export class VersionedFakeSource extends FakeSource {
  /** The version of each file by ref; absent or null: missing. */
  versions = new Map<string, string | null>();
  /** Every doc given to `watchDoc`, by path (null: stopped). */
  watches: (string | null)[] = [];
  /** Refs of read-only files: a save refuses with READ_ONLY unless told to write anyway. */
  readOnly = new Set<string>();
  /** How the watch echoes the app's own saves: before the save answers, after, or not at all. */
  echo: "before" | "after" | "none" = "after";
  /**
   * What each watch was told to call when the system's limit on watches keeps
   * it from following changes: documents by path, folders by root.
   */
  unfollowed = new Map<string, () => void>();
  private watching: { doc: DocRef; onChange: (change: DiskChange) => void } | null = null;
  private serial = 0;

  override add(path: string, text: string | { fail: unknown } | Deferred<string>): DocRef {
    const doc = super.add(path, text);
    this.versions.set(doc.ref as string, this.nextVersion());
    return doc;
  }

  docVersion = (doc: DocRef): Promise<string | null> => {
    this.calls.push(["docVersion", doc.path]);
    return Promise.resolve(this.versions.get(doc.ref as string) ?? null);
  };

  /** Answers the version the watch starts at, as the host does. */
  watchDoc = (
    doc: DocRef | null,
    onChange: (change: DiskChange) => void,
    onUnfollowed?: () => void,
  ): Promise<string | null | undefined> => {
    this.watches.push(doc?.path ?? null);
    this.watching = doc ? { doc, onChange } : null;
    if (doc && onUnfollowed) this.unfollowed.set(doc.path, onUnfollowed);
    return Promise.resolve(doc ? (this.versions.get(doc.ref as string) ?? null) : undefined);
  };

  /** Watches a folder as the host does; only what is told to call past the limit is kept. */
  watchFolder = (
    folder: FolderResult | null,
    _onChange: (changes: FolderChanges) => void,
    onUnfollowed?: () => void,
  ): Promise<void> => {
    if (folder && onUnfollowed) this.unfollowed.set(folder.root, onUnfollowed);
    return Promise.resolve();
  };

  /** Another program writes `text` over `doc`; the watch hears of it unless `quietly`. */
  writeOutside(doc: DocRef, text: string, quietly = false): string {
    this.files.set(doc.ref as string, text);
    const version = this.nextVersion();
    this.versions.set(doc.ref as string, version);
    if (!quietly) this.tell(doc, { kind: "changed", version });
    return version;
  }

  /** Another program removes `doc`. */
  removeOutside(doc: DocRef): void {
    this.files.delete(doc.ref as string);
    this.versions.set(doc.ref as string, null);
    this.tell(doc, { kind: "removed", version: null });
  }

  /** The file's text on disk. */
  disk(doc: DocRef): unknown {
    return this.files.get(doc.ref as string);
  }

  override saveDoc(
    doc: DocRef,
    text: string,
    expect?: string,
    writeReadOnly?: boolean,
  ): Promise<SaveOutcome> {
    this.calls.push(["saveDoc", doc.path, text, expect, ...(writeReadOnly ? [true] : [])]);
    const queued = this.saves.shift();
    if (queued !== undefined) return answer(queued, () => Promise.reject("unused"));
    if (this.readOnly.has(doc.ref as string) && !writeReadOnly) return Promise.reject(READ_ONLY);
    const now = this.versions.get(doc.ref as string) ?? null;
    if (expect !== undefined && now !== null && now !== expect) {
      return Promise.reject(CHANGED_ON_DISK);
    }
    this.files.set(doc.ref as string, text);
    const version = this.nextVersion();
    this.versions.set(doc.ref as string, version);
    if (this.echo === "before") this.tell(doc, { kind: "changed", version });
    if (this.echo === "after") setTimeout(() => this.tell(doc, { kind: "changed", version }), 0);
    return Promise.resolve(
      expect === undefined
        ? { mode: "saved", path: doc.path }
        : { mode: "saved", path: doc.path, version },
    );
  }

  /** The watch reports `change` to `doc`, as after a burst of writes (a repeat, say). */
  tell(doc: DocRef, change: DiskChange): void {
    const watching = this.watching;
    if (watching && watching.doc.ref === doc.ref) watching.onChange(change);
  }

  private nextVersion(): string {
    return `v${++this.serial}`;
  }
}
