// Pieces of one long wrapped line that meet at a row end: a piece that ends
// inside a line gives its last row to the next piece once it is laid out, so
// the rows of the pieces are the rows the whole line would have had, with no
// short row where two pieces meet (at the width the line went in at).

/**
 * Where the last row of the laid-out `text` starts, as an offset into it; 0
 * when it is one row, or when there is no layout to measure (no engine that
 * renders, or the text is not shown).
 */
export function lastRowStart(text: Text): number {
  const length = text.length;
  if (length < 2) return 0;
  const range = text.ownerDocument.createRange();
  if (typeof range.getClientRects !== "function") return 0;
  // The box of the character at `i`. A character that starts a row also has
  // an empty box at the end of the row before (where the position before it
  // lies), so its own box is the last one with a width.
  const box = (i: number): DOMRect | undefined => {
    range.setStart(text, i);
    range.setEnd(text, i + 1);
    const boxes = [...range.getClientRects()];
    return boxes.findLast((b) => b.width > 0) ?? boxes.at(-1);
  };
  const top = (i: number): number => box(i)?.top ?? 0;
  const last = box(length - 1);
  if (!last || last.height === 0) return 0;
  // Anything starting more than half a row above the last character is on an earlier row.
  const rowTop = last.top - last.height / 2;
  if (top(0) >= rowTop) return 0;
  let above = 0;
  let on = length - 1;
  while (on - above > 1) {
    const mid = (above + on) >> 1;
    if (top(mid) >= rowTop) on = mid;
    else above = mid;
  }
  return on;
}

/**
 * Takes the last row off the text of the laid-out `block` and answers it, to
 * begin the next piece with; "" when the block keeps all its text.
 */
export function carryLastRow(block: HTMLElement): string {
  const text = block.firstChild;
  if (!(text instanceof Text) || text.nextSibling) return "";
  const start = lastRowStart(text);
  if (start <= 0) return "";
  const carried = text.data.slice(start);
  text.deleteData(start, carried.length);
  return carried;
}
