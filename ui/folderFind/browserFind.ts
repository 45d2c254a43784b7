// Find in Folder in the browser build: the scanned folder's documents (file
// handles) handed to a worker, its results mapped back to the tree's entries.
import type { BrowserRef } from "../sources/browser";
import type {
  DocRef,
  FolderFindBatch,
  FolderFindSummary,
  FolderQuery,
  FolderResult,
  FolderSearch,
  TreeNode,
  UnsavedText,
} from "../sources/types";
import type { FindFile, FindReply, FindRequest } from "./protocol";
import { totalsOf } from "./results";

/** What the source needs of a worker. */
export interface FindWorker {
  postMessage(message: FindRequest): void;
  terminate(): void;
  onmessage: ((event: { readonly data: FindReply }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

/** A new module worker running folderFindWorker.ts; null where the page has no workers. */
export function newFindWorker(): FindWorker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./folderFindWorker.ts", import.meta.url), {
      type: "module",
      name: "ivrel-folder-find",
    }) as unknown as FindWorker;
  } catch {
    return null;
  }
}

/** The folder's documents in the tree's order, as `DocRef`s. */
function docsOf(nodes: readonly TreeNode[], out: DocRef[] = []): DocRef[] {
  for (const n of nodes) {
    if (n.kind === "dir") docsOf(n.children, out);
    else out.push({ name: n.name, path: n.path, ref: n.ref });
  }
  return out;
}

function dirOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? "" : path.slice(0, slash);
}

/**
 * Searches `folder` in a worker from `makeWorker`; null where there is no
 * worker or a document of the tree has no handle to read it through.
 */
export function findInBrowserFolder(
  folder: FolderResult,
  query: FolderQuery,
  unsaved: readonly UnsavedText[],
  onBatch: (batch: FolderFindBatch) => void,
  makeWorker: () => FindWorker | null = newFindWorker,
): FolderSearch | null {
  const docs = docsOf(folder.tree);
  const files: FindFile[] = [];
  for (const doc of docs) {
    const ref = doc.ref as BrowserRef;
    if (ref?.kind !== "handle") return null;
    const edited = unsaved.find(
      (u) =>
        (u.doc.ref as BrowserRef)?.kind === "handle" &&
        (u.doc.ref as { handle: unknown }).handle === ref.handle,
    );
    files.push(edited ? { text: edited.text } : { handle: ref.handle });
  }
  const worker = makeWorker();
  if (!worker) return null;
  let live = true;
  const stop = () => {
    live = false;
    worker.terminate();
  };
  const done = new Promise<FolderFindSummary>((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (!live) return;
      if (data.type === "batch") {
        onBatch({
          ...totalsOf(data),
          docs: data.docs.map(({ index, ...rest }) => ({
            doc: docs[index]!,
            dir: dirOf(docs[index]!.path),
            ...rest,
          })),
        });
      } else if (data.type === "done") {
        stop();
        resolve(data.summary);
      } else {
        stop();
        reject(data.message);
      }
    };
    worker.onerror = () => {
      if (!live) return;
      stop();
      reject("the search stopped unexpectedly");
    };
  });
  worker.postMessage({ type: "find", files, query });
  return { done, cancel: stop };
}
