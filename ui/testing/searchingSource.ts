// A document source whose folder searches the test drives: each search's
// batches and end are the test's to send.
import type {
  DocSource,
  FolderFindBatch,
  FolderFindSummary,
  FolderQuery,
  FolderResult,
  UnsavedText,
} from "../sources/types";
import { deferred, FakeSource, type Deferred } from "./fakeSource";

/** Totals of a small search, for batches that do not care. */
export const totals = { files: 2, matched: 1, lines: 2, shown: 2, more: 0, moreDocs: 0, failed: 0 };

/** One search the test drives: its batches and its end. */
export interface Driven {
  readonly folder: FolderResult;
  readonly query: FolderQuery;
  readonly unsaved: readonly UnsavedText[];
  readonly batch: (b: Partial<FolderFindBatch>) => void;
  readonly end: Deferred<FolderFindSummary>;
  cancelled: boolean;
}

export class SearchingSource extends FakeSource {
  searches: Driven[] = [];
  /** False: every folder is one that cannot be searched. */
  can = true;
  findInFolder: NonNullable<DocSource["findInFolder"]> = (f, query, unsaved, onBatch) => {
    if (!this.can) return null;
    const end = deferred<FolderFindSummary>();
    const driven: Driven = {
      folder: f,
      query,
      unsaved,
      batch: (b) => onBatch({ ...totals, docs: [], ...b }),
      end,
      cancelled: false,
    };
    this.searches.push(driven);
    return { done: end.promise, cancel: () => void (driven.cancelled = true) };
  };
}
