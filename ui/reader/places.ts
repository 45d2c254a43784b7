// Where the reader was in each document for this session, per view, and
// where a document that is coming on show is to open: at a fragment a link
// named, at the offset a history entry kept, else where the reader left it.
import type { ViewMode } from "../readerState";
import type { DocRef } from "../sources/types";
import { docKey } from "./history";

/** Where to put a document that comes on show. */
export type Arrival =
  | { readonly fragment: string }
  | { readonly top: number }
  /** Nowhere in particular: the top. */
  | null;

/** Page thread only. One per window. */
export class Places {
  private readonly kept = new Map<string, number>();
  private pending: { readonly key: string; readonly arrival: Arrival } | null = null;

  /** The reader was at `top` in `view` of `doc`. */
  remember(doc: DocRef, view: ViewMode, top: number): void {
    this.kept.set(`${view}\n${docKey(doc)}`, top);
  }

  /** Where the reader was in `view` of `doc`, or null. */
  recall(doc: DocRef, view: ViewMode): number | null {
    return this.kept.get(`${view}\n${docKey(doc)}`) ?? null;
  }

  /** The next time `doc` comes on show, it opens at `arrival`. */
  expect(doc: DocRef, arrival: Arrival): void {
    this.pending = { key: docKey(doc), arrival };
  }

  /**
   * Where `view` of `doc`, now coming on show, opens: what was expected for
   * it (once), else where the reader left it. Anything expected for another
   * document is dropped.
   */
  arrive(doc: DocRef, view: ViewMode): Arrival {
    const pending = this.pending;
    this.pending = null;
    if (pending?.key === docKey(doc)) return pending.arrival;
    const top = this.recall(doc, view);
    return top === null ? null : { top };
  }
}
