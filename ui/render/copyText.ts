// Copying from a view laid out in chunks: the page's own copy ends every block
// with a line break, which would cut a long line at every piece, and knows
// nothing of the parts of a long document that are not laid out. Within a
// block of pieces the copy carries the exact text selected; a selection that
// reaches over parts not laid out (Select All over a long document) carries
// the document's text from its model, laid out or not.
import type { ChunkedContent } from "../document/article/chunkedContent";

/** The preformatted block of pieces that `node` lies in, when a piece of it goes on with a line. */
function piecesAround(node: Node): HTMLElement | null {
  const element = node instanceof Element ? node : node.parentElement;
  const pre = element?.closest("pre") ?? null;
  return pre?.querySelector(":scope > .text-chunk[data-cont]") ? pre : null;
}

/**
 * The text to copy for `range`: the exact text when it lies in one block of
 * pieces (or reaches past its ends over nothing but the block), else null for
 * the page's own copy.
 */
export function exactText(range: Range): string | null {
  const pre = piecesAround(range.startContainer) ?? piecesAround(range.endContainer);
  if (!pre) return null;
  const inner = range.cloneRange();
  if (!pre.contains(range.startContainer)) inner.setStart(pre, 0);
  if (!pre.contains(range.endContainer)) inner.setEnd(pre, pre.childNodes.length);
  const text = inner.toString();
  return text === range.toString() ? text : null;
}

/**
 * Where a boundary of a selection lies in the model's text: its offset in a
 * laid-out chunk, the edge of a chunk not laid out, or either end of the
 * text for a place before or after every chunk.
 */
function boundary(content: ChunkedContent, node: Node, offset: number, end: boolean): number {
  const at = content.offsetOf(node, offset);
  if (at !== null) return at;
  const { view, map } = content;
  const chunk = view.chunkOf(node);
  if (chunk >= 0) return end ? map.ends[chunk]! : map.starts[chunk]!;
  const first = view.element(0);
  if (!first) return 0;
  const start = node.ownerDocument!.createRange();
  start.setStartBefore(first);
  return start.comparePoint(node, offset) <= 0 ? 0 : map.text.length;
}

/** Whether `range` reaches over a chunk of `content` that is not laid out. */
function overEmptyChunks(content: ChunkedContent, range: Range): boolean {
  const { view } = content;
  for (let i = 0; i < view.count; i++) {
    if (!view.holds(i) && range.intersectsNode(view.element(i)!)) return true;
  }
  return false;
}

/** What a copy carries: its text, and its HTML where it has one. */
export interface Copied {
  readonly text: string;
  readonly html: string | null;
}

/** The longest rendered document whose copy of all of it carries its HTML (past it, the text alone). */
export const COPIED_HTML_MOST = 4 * 1024 * 1024;

/**
 * What to copy for `range` from the model of `content`, when the range
 * reaches over chunks not laid out; else null. Blank lines between blocks
 * come once, as a reader sees them. A copy of all of it carries its HTML as
 * an export does (a rendered document up to COPIED_HTML_MOST).
 */
export function modelText(content: ChunkedContent, range: Range): Copied | null {
  if (!overEmptyChunks(content, range)) return null;
  const from = boundary(content, range.startContainer, range.startOffset, false);
  const to = boundary(content, range.endContainer, range.endOffset, true);
  const sliced = content.text.slice(from, Math.max(from, to));
  const text = content.readApart ? sliced.replace(/\n[ \t]*(?:\n[ \t]*){2,}/g, "\n\n") : sliced;
  const whole = from === 0 && to >= content.text.length;
  // The HTML of a rendered document is sanitized whole to be copied: only up to a size.
  const afford = !content.readApart || content.text.length <= COPIED_HTML_MOST;
  const html = whole && afford && content.html ? content.html() : null;
  return { text, html };
}

/** A copy handler for the document pane (see exactText and modelText); `content` is what it shows. */
export function copyExactText(
  event: Pick<ClipboardEvent, "clipboardData" | "preventDefault">,
  content: ChunkedContent | null = null,
): void {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount !== 1 || selection.isCollapsed || !event.clipboardData)
    return;
  const range = selection.getRangeAt(0);
  const model = content && modelText(content, range);
  const text = model?.text ?? exactText(range);
  if (text === null) return;
  event.clipboardData.setData("text/plain", text);
  if (model?.html) event.clipboardData.setData("text/html", model.html);
  event.preventDefault();
}
