// What a view laid out in chunks holds besides its chunks: the whole text a
// reader sees and where each chunk's part of it lies, the headings and named
// places and their chunks. Everything that needs the whole document (find,
// the outline, links into it, copying it all) reads it here, and lays out a
// chunk only to reach into it.
import { NAMED_PREFIX } from "../../render/allowRules";
import type { ChunkView } from "./chunkView";
import { offsetOf, position, shownText, type ShownText } from "./shownText";

/** Where each chunk's text lies in the whole: chunk `i` holds `text.slice(starts[i], ends[i])`. */
export interface ChunkTextMap {
  readonly text: string;
  readonly starts: readonly number[];
  readonly ends: readonly number[];
}

/** A heading of the shown document: its level, its outline id and its chunk. */
export interface HeadingEntry {
  readonly level: number;
  readonly id: string;
  readonly chunk: number;
}

/** The text map of chunks whose texts stand one after the other with a line feed between two. */
export function separatedText(text: string, ends: readonly number[]): ChunkTextMap {
  return { text, starts: ends.map((_, i) => (i === 0 ? 0 : ends[i - 1]! + 1)), ends };
}

/** The text map of pieces of one text, each starting where the one before ends. */
export function piecesText(text: string, ends: readonly number[]): ChunkTextMap {
  return { text, starts: ends.map((_, i) => (i === 0 ? 0 : ends[i - 1]!)), ends };
}

/** Page thread only; made by the document view with its ChunkView. */
export class ChunkedContent {
  private readonly shownOf = new Map<number, ShownText>();

  /**
   * `breaks`: the chunks' text is read with line feeds between blocks (the
   * rendered article), else as it stands (the raw text). `names`: the ids
   * and anchor names the HTML writes, each with its chunk.
   */
  /**
   * `html`: the HTML of the whole document as a copy of all of it carries it
   * (sanitized as an export is); without it a copy carries the text alone.
   */
  constructor(
    readonly view: ChunkView,
    readonly map: ChunkTextMap,
    private readonly breaks: boolean,
    readonly headings: readonly HeadingEntry[] = [],
    private readonly names: ReadonlyMap<string, number> = new Map(),
    readonly html: (() => string) | null = null,
  ) {
    view.onFilled((i) => this.shownOf.delete(i));
  }

  get text(): string {
    return this.map.text;
  }

  /** Whether the text has line feeds between blocks (a rendered article), not only its own. */
  get readApart(): boolean {
    return this.breaks;
  }

  /** The chunk whose text holds offset `at`; at a boundary, the earlier one for an `end`. */
  chunkAt(at: number, end = false): number {
    const { starts } = this.map;
    let lo = 0;
    let hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      const s = starts[mid]!;
      if (s < at || (!end && s === at)) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  /** The text of chunk `i` as laid out, node by node; null while it is not all in. */
  shown(i: number): ShownText | null {
    if (!this.view.isFilled(i)) return null;
    let shown = this.shownOf.get(i);
    if (!shown) {
      shown = shownText(this.view.element(i)!, this.breaks);
      this.shownOf.set(i, shown);
    }
    return shown;
  }

  /** Forgets what chunk `i`'s text was read as (its content changed in place). */
  changed(i: number): void {
    this.shownOf.delete(i);
  }

  /** `rel`, an offset into chunk `i`'s text as the model has it, as an offset into `shown`. */
  private toShown(i: number, shown: ShownText, rel: number): number {
    const { text, starts, ends } = this.map;
    const length = ends[i]! - starts[i]!;
    if (shown.text.length === length && shown.text === text.slice(starts[i], ends[i])) return rel;
    // Laid out otherwise than described (hand-written HTML the parser mends): as far into it.
    return Math.round((rel * shown.text.length) / Math.max(1, length));
  }

  /** The node and offset of offset `at` of the text, its chunk laid out first; null where it cannot be. */
  place(at: number, end: boolean): [Text, number] | null {
    const i = this.chunkAt(at, end);
    this.view.show(i);
    const shown = this.shown(i);
    if (!shown || shown.nodes.length === 0) return null;
    return position(shown, this.toShown(i, shown, at - this.map.starts[i]!), end);
  }

  /** A static range over the characters [from, to) of the text, their chunks laid out; null where it cannot be. */
  rangeAt(from: number, to: number): StaticRange | null {
    const start = this.place(from, false);
    const end = this.place(to, true);
    if (!start || !end) return null;
    return new StaticRange({
      startContainer: start[0],
      startOffset: start[1],
      endContainer: end[0],
      endOffset: end[1],
    });
  }

  /** The offset in the text of the place (`node`, `offset`) of a laid-out chunk; null elsewhere. */
  offsetOf(node: Node, offset: number): number | null {
    const i = this.view.chunkOf(node);
    const shown = i < 0 ? null : this.shown(i);
    if (!shown) return null;
    const rel = offsetOf(shown, node, offset);
    if (rel === null) return null;
    const { starts, ends } = this.map;
    const length = ends[i]! - starts[i]!;
    const model =
      shown.text.length === length
        ? rel
        : Math.round((rel * length) / Math.max(1, shown.text.length));
    return starts[i]! + Math.min(model, length);
  }

  /**
   * The chunk holding the element a fragment names ("install",
   * "user-content-install"): a heading by its id, or an id or anchor name
   * the HTML writes. -1 when nothing has that name.
   */
  chunkNamed(fragment: string): number {
    if (fragment === "") return -1;
    const wants = fragment.startsWith(NAMED_PREFIX)
      ? [fragment.slice(NAMED_PREFIX.length), fragment]
      : [fragment];
    for (const want of wants) {
      const heading = this.headings.find((h) => h.id === want);
      if (heading) return heading.chunk;
      const named = this.names.get(want);
      if (named !== undefined) return named;
    }
    return -1;
  }
}
