// Test doubles for the reader window: a document source whose answers the
// test controls, and a renderer that renders at once on the calling thread.
import type { MarkdownRenderService } from "../ReaderApp";
import type { RenderOutcome } from "../render/renderAsync";
import type { DocRef, DocSource, DropResult, FolderResult, SaveOutcome } from "../sources/types";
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
  /** The callbacks the window gave `onNativeDrop`: call one to deliver a host drop. */
  nativeDrops: ((drop: DropResult) => void)[] = [];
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

  onNativeDrop?: (callback: (drop: DropResult) => void) => void = (callback) => {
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
        return Promise.resolve({
          type: "stopped",
          html: `<pre class="ivrel-plain">${text}</pre>`,
          reason: "test",
        });
      }
      return Promise.resolve({ type: "rendered", html: renderMarkdown(text) });
    },
  };
}
