// The reader's history: the documents (and places in them) the reader went to,
// for Back and Forward, as pure steps the reducer takes.
import type { DocRef } from "../sources/types";

/** One place the reader went to: a document and the pane's scroll offset there. */
export interface HistoryEntry {
  readonly doc: DocRef;
  /** The scroll offset when the reader left it; 0 until then. */
  readonly top: number;
}

export interface History {
  readonly entries: readonly HistoryEntry[];
  /** The index of the entry on show; -1 while there is none. */
  readonly at: number;
}

/** The most entries kept; the oldest go first. */
export const HISTORY_LIMIT = 100;

export const NO_HISTORY: History = { entries: [], at: -1 };

/**
 * One document by identity across the handles made for it: the host's path
 * (exact form where not UTF-8) where the ref is one, else the shown path.
 */
export function docKey(doc: DocRef): string {
  return typeof doc.ref === "string" ? doc.ref : doc.path;
}

export function sameDoc(a: DocRef | null, b: DocRef | null): boolean {
  return a !== null && b !== null && (a === b || docKey(a) === docKey(b));
}

/** The history with the entry on show left at `left` (when given). */
function leaving(h: History, left: number | undefined): readonly HistoryEntry[] {
  const here = h.entries[h.at];
  if (!here || left === undefined) return h.entries;
  const entries = [...h.entries];
  entries[h.at] = { ...here, top: left };
  return entries;
}

/**
 * `doc` comes on show through a link, the tree or a dialog: a new entry after
 * the one on show (the entries after it dropped), unless it is that very
 * document and `again` is false. `left` is where the reader was.
 */
export function visit(h: History, doc: DocRef, left?: number, again = false): History {
  const entries = leaving(h, left);
  const here = entries[h.at];
  if (here && !again && sameDoc(here.doc, doc)) {
    // The same document opened again keeps its entry, with the handle it came with.
    const kept = [...entries];
    kept[h.at] = { ...here, doc };
    return { entries: kept, at: h.at };
  }
  const next = [...entries.slice(0, h.at + 1), { doc, top: 0 }];
  const drop = Math.max(0, next.length - HISTORY_LIMIT);
  return { entries: next.slice(drop), at: next.length - 1 - drop };
}

/** The entry `to` is on show now; `left` is where the reader was in the one before. */
export function moveTo(h: History, to: number, left?: number): History {
  if (to < 0 || to >= h.entries.length) return h;
  return { entries: leaving(h, left), at: to };
}

/** The entry one `step` (-1 back, 1 forward) from the one on show, with its index; null at an end. */
export function stepTarget(h: History, step: -1 | 1): { entry: HistoryEntry; to: number } | null {
  const to = h.at + step;
  const entry = h.entries[to];
  return entry ? { entry, to } : null;
}
