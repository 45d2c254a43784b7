// A folder search where the page does it (the browser build, in a worker):
// the documents read one after another, searched with the find bar's
// expression, and their results sent on in batches as the host sends its —
// the first at once, then no closer than BATCH_MS, no more than BATCH_LINES
// lines each, at most SHOWN_LINES lines with their text in all.
import { matcherFor, patternError } from "../find/search";
import type { FolderFindSummary, FolderFindTotals, FolderQuery, FoundLine } from "../sources/types";
import { findOptionsOf, isEmptyQuery } from "./options";
import { searchText } from "./searchText";
import { withoutBom } from "../text/byteOrderMark";

export const SHOWN_LINES = 1000;
export const BATCH_LINES = 100;
export const BATCH_MS = 40;
/** Documents that could not be searched, named one by one; the rest are counted. */
export const LISTED_FAILURES = 100;

/** One document of a page-side batch, by its place in the list searched. */
export interface IndexedDoc {
  readonly index: number;
  readonly count: number;
  readonly matches: number;
  readonly found: readonly FoundLine[];
  readonly error?: string;
  readonly continued?: boolean;
}

export interface IndexedBatch extends FolderFindTotals {
  readonly docs: readonly IndexedDoc[];
}

export interface RunDeps {
  /** The text of document `index` (fails with why it cannot be read). */
  readonly read: (index: number) => Promise<string>;
  readonly send: (batch: IndexedBatch) => void;
  /** True once the search is to stop. */
  readonly stopped: () => boolean;
  readonly now?: () => number;
}

/**
 * Searches documents 0 to `count - 1` for `query`; resolves with the
 * totals, or fails with the message of a pattern that does not compile.
 */
export async function runFolderFind(
  count: number,
  query: FolderQuery,
  deps: RunDeps,
): Promise<FolderFindSummary> {
  if (isEmptyQuery(query)) throw new Error("nothing to find");
  const options = findOptionsOf(query);
  const error = patternError(query.query, options);
  if (error !== null) throw new Error(error);
  const re = matcherFor(query.query, options)!;
  const now = deps.now ?? (() => performance.now());
  const t = { files: 0, matched: 0, lines: 0, shown: 0, more: 0, moreDocs: 0, failed: 0 };
  let docs: IndexedDoc[] = [];
  let lines = 0;
  let pending = false;
  let last = -Infinity;
  const send = (force: boolean) => {
    if (!pending) return;
    const at = now();
    if (!force && last !== -Infinity && lines < BATCH_LINES && at - last < BATCH_MS) return;
    deps.send({ ...t, docs });
    docs = [];
    lines = 0;
    pending = false;
    last = at;
  };
  for (let i = 0; i < count && !deps.stopped(); i++) {
    let text: string | null = null;
    let failure: string | null = null;
    try {
      text = await deps.read(i);
    } catch (reason) {
      failure = reason instanceof Error ? reason.message : String(reason);
    }
    if (deps.stopped()) break;
    const found =
      text === null
        ? { lines: 0, matches: 0, shown: [] }
        : searchText(withoutBom(text), re, SHOWN_LINES - t.shown);
    t.files++;
    if (failure !== null) t.failed++;
    if (found.lines > 0) {
      t.matched++;
      t.lines += found.lines;
    }
    const take = Math.min(found.shown.length, SHOWN_LINES - t.shown);
    if (take > 0 || (failure !== null && t.failed <= LISTED_FAILURES)) {
      let from = 0;
      do {
        const to = from + Math.min(take - from, Math.max(1, BATCH_LINES - lines));
        const doc: IndexedDoc = {
          index: i,
          count: found.lines,
          matches: found.matches,
          found: found.shown.slice(from, to),
        };
        docs.push({
          ...doc,
          ...(failure === null ? {} : { error: failure }),
          ...(from > 0 ? { continued: true } : {}),
        });
        lines += to - from;
        pending = true;
        t.shown += to - from;
        if (to < take) send(true);
        from = to;
      } while (from < take);
    } else if (found.lines > 0) {
      pending = true;
    }
    if (found.lines > take) {
      t.more += found.lines - take;
      t.moreDocs++;
    }
    send(false);
  }
  const stopped = deps.stopped();
  if (!stopped) send(true);
  return { ...t, stopped };
}
