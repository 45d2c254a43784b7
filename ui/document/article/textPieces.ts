// The chunks of a plain text (the raw view, a text document's rendered view):
// pieces of its lines (see textChunks), each laid out as its own text, the
// text itself held once — every piece is a part of it cut when laid out. A
// piece that ends inside a line hands its last row on to the next piece once
// laid out (see rowSeams), so that no row ends early where two pieces meet
// (at the width it was laid out at); the pieces' bounds move with it.
import { carryLastRow } from "../../render/rowSeams";
import { textChunkEnds } from "../../render/textChunks";
import { ChunkedContent, type ChunkTextMap } from "./chunkedContent";
import type { ChunkSource, ChunkView } from "./chunkView";
import { charsPerRow, FALLBACK_METRICS, rowsOf } from "./sizes";

/** The width of a character and the height of a row of `root`'s text, and the width it wraps at. */
function textMetrics(root: HTMLElement): { width: number; char: number; line: number } {
  const style = getComputedStyle(root);
  const padding = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
  const width = root.clientWidth - padding;
  const probe = root.ownerDocument.createElement("span");
  probe.setAttribute("aria-hidden", "true");
  probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre";
  probe.textContent = "0123456789abcdefghijklmnopqrstuvwxyz ".repeat(4);
  root.append(probe);
  const measured = probe.getBoundingClientRect().width / probe.textContent.length;
  probe.remove();
  const line = parseFloat(style.lineHeight) || (parseFloat(style.fontSize) || 14) * 1.6;
  return width > 0 && measured > 0
    ? { width, char: measured, line }
    : { width: FALLBACK_METRICS.width, char: FALLBACK_METRICS.char, line };
}

/** `text` as the HTML of one preformatted block. */
function preformatted(text: string): string {
  const escaped = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return `<pre>${escaped}</pre>`;
}

export class TextPieces implements ChunkSource {
  private readonly starts: number[];
  private readonly ends: number[];
  /** The width at which each piece handed its last row on (-1 where it has not). */
  private readonly seams: number[];
  private view: ChunkView | null = null;
  private model: ChunkedContent | null = null;

  constructor(private readonly text: string) {
    this.ends = text.length === 0 ? [0] : textChunkEnds(text);
    this.starts = this.ends.map((_, i) => (i === 0 ? 0 : this.ends[i - 1]!));
    this.seams = this.ends.map(() => -1);
  }

  get count(): number {
    return this.ends.length;
  }

  /** The model of the text for the view's handle, over `view` (whose pieces this fills). */
  content(view: ChunkView): ChunkedContent {
    const map: ChunkTextMap = { text: this.text, starts: this.starts, ends: this.ends };
    this.view = view;
    this.model = new ChunkedContent(view, map, false, [], new Map(), () => preformatted(this.text));
    return this.model;
  }

  fill(i: number, el: HTMLElement, done: () => void): () => void {
    const piece = this.text.slice(this.starts[i], this.ends[i]);
    el.textContent = piece;
    // A piece that ends inside a line: copying across it gives the one line (see copyText).
    if (i + 1 < this.ends.length && !piece.endsWith("\n")) {
      el.setAttribute("data-cont", "");
      this.handOn(i, el);
    }
    done();
    return () => {};
  }

  /** Hands the last row of piece `i`, laid out in `el`, on to the next piece (once per width). */
  private handOn(i: number, el: HTMLElement): void {
    const width = el.clientWidth;
    if (width <= 0 || this.seams[i] === width) return;
    const carried = carryLastRow(el);
    this.seams[i] = width;
    if (!carried) return;
    this.ends[i]! -= carried.length;
    this.starts[i + 1]! -= carried.length;
    this.model?.changed(i);
    const next = this.view?.element(i + 1);
    if (next && this.view?.holds(i + 1) && next.firstChild instanceof Text) {
      next.firstChild.insertData(0, carried);
      this.model?.changed(i + 1);
    }
  }

  key(i: number): string {
    const from = this.starts[i]!;
    const to = this.ends[i]!;
    return `${to - from} ${this.text.slice(from, from + 24)} ${this.text.slice(Math.max(from, to - 24), to)}`;
  }

  estimates(root: HTMLElement): number[] {
    const { width, char, line } = textMetrics(root);
    const perRow = charsPerRow(width, char);
    return this.ends.map((end, i) => rowsOf(this.text, this.starts[i]!, end, perRow) * line);
  }
}
