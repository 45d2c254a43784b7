// Copying from text that went in by pieces: the page's own copy ends every
// block with a line break, which would cut a long line at every piece. Within
// such a block the copy carries the exact text selected instead.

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

/** A copy handler for the document pane (see exactText). */
export function copyExactText(
  event: Pick<ClipboardEvent, "clipboardData" | "preventDefault">,
): void {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount !== 1 || selection.isCollapsed || !event.clipboardData)
    return;
  const text = exactText(selection.getRangeAt(0));
  if (text === null) return;
  event.clipboardData.setData("text/plain", text);
  event.preventDefault();
}
