// The document source in an ordinary browser: the browser's file picking and
// downloads stand in for the host. Folders and drops are still to come here.
import { decodeUtf8Strict } from "../text/decodeUtf8Strict";
import type { DocRef, DocSource, DropResult, SaveOutcome } from "./types";

/** What a `DocRef` made by this source carries in `ref`. */
export type BrowserRef =
  | { readonly kind: "handle"; readonly handle: FileSystemFileHandle }
  | { readonly kind: "file"; readonly file: File };

export const ACCEPT = ".md,.markdown,.mdown,.txt,.text,text/plain,text/markdown";

/** `name` without the part from its last "." on, plus ".html". */
export function exportFileName(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot < 0 ? name : name.slice(0, dot)}.html`;
}

/** Offers `content` as a download named `name`; the object URL is released 5 s later. */
export function downloadBlob(name: string, content: string, mediaType: string): SaveOutcome {
  const url = URL.createObjectURL(new Blob([content], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 5000);
  return { mode: "downloaded", name };
}

function browserRef(doc: DocRef): BrowserRef {
  return doc.ref as BrowserRef;
}

export class BrowserDocSource implements DocSource {
  readonly platform = "web";
  readonly canWriteInPlace = false;

  /** Lets the user pick one file through an input element; null when cancelled or empty. */
  openFile(): Promise<DocRef | null> {
    return new Promise((resolve) => {
      const input = document.createElement("input");
      input.type = "file";
      input.accept = ACCEPT;
      input.addEventListener("change", () => {
        const file = input.files?.[0];
        resolve(file ? { name: file.name, path: file.name, ref: { kind: "file", file } } : null);
      });
      input.addEventListener("cancel", () => resolve(null));
      input.click();
    });
  }

  async readDoc(doc: DocRef): Promise<string> {
    const ref = browserRef(doc);
    const file = ref.kind === "handle" ? await ref.handle.getFile() : ref.file;
    return decodeUtf8Strict(await file.arrayBuffer());
  }

  async saveDoc(doc: DocRef, text: string): Promise<SaveOutcome> {
    return downloadBlob(doc.name, text, "text/plain");
  }

  async exportHtml(doc: DocRef, html: string): Promise<SaveOutcome> {
    return downloadBlob(exportFileName(doc.name), html, "text/html");
  }

  async handleDrop(_event: DragEvent): Promise<DropResult> {
    return { docs: [] };
  }
}
