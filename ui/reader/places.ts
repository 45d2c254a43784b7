// Where the reader was in each document for this session, per view, and
// where a document that is coming on show is to open: at a fragment a link
// named, at the offset a history entry kept, else where the reader left it
// in this run or, for a recent document, in an earlier one.
import type { ViewMode } from "./store";
import type { DocRef } from "../sources/types";
import { docKey } from "./history";
import type { SavedPlace, SavedPlaces } from "./savedPlaces";

/** Where to put a document that comes on show. */
export type Arrival =
  | { readonly fragment: string }
  | { readonly top: number }
  /** Where an earlier run left it; `changed` when the document changed since. */
  | { readonly saved: SavedPlace; readonly changed: boolean }
  /** Nowhere in particular: the top. */
  | null;

/** Page thread only. One per window. */
export class Places {
  private readonly kept = new Map<string, number>();
  /** "saved": where an earlier run left it, whatever this run saw of it. */
  private pending: { readonly key: string; readonly arrival: Arrival | "saved" } | null = null;

  /** `saved` keeps places between runs; without it they last for the session. */
  constructor(private readonly saved: SavedPlaces | null = null) {}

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
   * The next time `doc` comes on show, it opens where the reader left it as
   * the memory between runs has it (a recent document opened again), even
   * where this run kept another place.
   */
  expectSaved(doc: DocRef): void {
    this.pending = { key: docKey(doc), arrival: "saved" };
  }

  /** The reader is at `place` in `doc`, to come back to in a later run. */
  keep(doc: DocRef, place: SavedPlace): void {
    this.saved?.keep(doc, place);
  }

  /**
   * Where `view` of `doc` (at `version`), now coming on show, opens: what was
   * expected for it (once), else where the reader left it in this run, else
   * where an earlier run left it (that first, when expected so). Anything
   * expected for another document is dropped.
   */
  arrive(doc: DocRef, view: ViewMode, version: string | null = null): Arrival {
    const pending = this.pending;
    this.pending = null;
    const mine = pending?.key === docKey(doc);
    if (mine && pending.arrival !== "saved") return pending.arrival;
    const kept = this.saved?.recall(doc, view) ?? null;
    // A version unknown then or now cannot tell that nothing changed.
    const saved: Arrival = kept && {
      saved: kept,
      changed: kept.version === null || kept.version !== version,
    };
    const top = this.recall(doc, view);
    const here: Arrival = top === null ? null : { top };
    return mine ? (saved ?? here) : (here ?? saved);
  }
}
