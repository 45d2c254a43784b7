// The chunks of a plain text (the raw view, a text document's rendered view):
// pieces of its lines (see textChunks), each laid out as its own text, the
// text itself held once — every piece is a part of it cut when laid out.
import { textChunkEnds } from "../render/textChunks";
import { ChunkedContent, piecesText } from "./chunkedContent";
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

export class TextPieces implements ChunkSource {
  readonly ends: readonly number[];

  constructor(private readonly text: string) {
    this.ends = text.length === 0 ? [0] : textChunkEnds(text);
  }

  get count(): number {
    return this.ends.length;
  }

  /** The model of the text for the view's handle, over `view`. */
  content(view: ChunkView): ChunkedContent {
    return new ChunkedContent(view, piecesText(this.text, this.ends), false);
  }

  fill(i: number, el: HTMLElement, done: () => void): () => void {
    const piece = this.text.slice(i === 0 ? 0 : this.ends[i - 1], this.ends[i]);
    el.textContent = piece;
    // A piece that ends inside a line: copying across it gives the one line (see copyText).
    if (i + 1 < this.ends.length && !piece.endsWith("\n")) el.setAttribute("data-cont", "");
    done();
    return () => {};
  }

  estimates(root: HTMLElement): number[] {
    const { width, char, line } = textMetrics(root);
    const perRow = charsPerRow(width, char);
    return this.ends.map(
      (end, i) => rowsOf(this.text, i === 0 ? 0 : this.ends[i - 1]!, end, perRow) * line,
    );
  }
}
