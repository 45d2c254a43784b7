// The messages between the page and the browser build's folder-search worker.
import type { FileHandle } from "../sources/browser";
import type { FolderFindSummary, FolderQuery } from "../sources/types";
import type { IndexedBatch } from "./runFind";

/** One document to search: read through its handle, or its unsaved text. */
export type FindFile = { readonly handle: FileHandle } | { readonly text: string };

export interface FindRequest {
  readonly type: "find";
  readonly files: readonly FindFile[];
  readonly query: FolderQuery;
}

export type FindReply =
  | ({ readonly type: "batch" } & IndexedBatch)
  | { readonly type: "done"; readonly summary: FolderFindSummary }
  | { readonly type: "failed"; readonly message: string };
