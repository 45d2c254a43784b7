// The results as rows of fixed heights — a document's head, why it was not
// searched, each matching line — so that the pane draws only the rows in
// sight however many there are. Pure.
import type { FoundLine } from "../sources/types";
import type { ResultGroup } from "./results";

/** Row heights in CSS pixels (folderFind.css gives the rows exactly these). */
export const DOC_ROW = 26;
export const LINE_ROW = 20;
export const NOTE_ROW = 20;

export type Row =
  | { readonly kind: "doc"; readonly group: ResultGroup }
  | { readonly kind: "note"; readonly group: ResultGroup }
  | {
      readonly kind: "line";
      readonly group: ResultGroup;
      readonly line: FoundLine;
      /** Its place among all the lines shown. */
      readonly index: number;
    };

export interface RowLayout {
  readonly rows: readonly Row[];
  /** Where each row starts. */
  readonly tops: readonly number[];
  readonly height: number;
  /** The row of each line, by its place among the lines. */
  readonly lineRows: readonly number[];
}

const heightOf = (row: Row) =>
  row.kind === "doc" ? DOC_ROW : row.kind === "note" ? NOTE_ROW : LINE_ROW;

export function layoutRows(groups: readonly ResultGroup[]): RowLayout {
  const rows: Row[] = [];
  const tops: number[] = [];
  const lineRows: number[] = [];
  let top = 0;
  const add = (row: Row) => {
    if (row.kind === "line") lineRows.push(rows.length);
    rows.push(row);
    tops.push(top);
    top += heightOf(row);
  };
  let index = 0;
  for (const group of groups) {
    add({ kind: "doc", group });
    if (group.error) add({ kind: "note", group });
    for (const line of group.lines) add({ kind: "line", group, line, index: index++ });
  }
  return { rows, tops, height: top, lineRows };
}

/** The first row that ends below `y`. */
function rowAt(layout: RowLayout, y: number): number {
  const { tops, rows } = layout;
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid]! + heightOf(rows[mid]!) <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The rows [from, to) that meet the band from `top` down `height`, `margin` more on each side. */
export function rowsInView(
  layout: RowLayout,
  top: number,
  height: number,
  margin: number,
): [number, number] {
  const from = rowAt(layout, Math.max(0, top - margin));
  const to = Math.max(from, rowAt(layout, top + height + margin) + 1);
  return [from, Math.min(layout.rows.length, to)];
}

/**
 * Where the scroll goes so that line `index` is in the band from `top` down
 * `height`: `top` unchanged when it is already.
 */
export function scrollToLine(
  layout: RowLayout,
  index: number,
  top: number,
  height: number,
): number {
  const row = layout.lineRows[index];
  if (row === undefined) return top;
  const start = layout.tops[row]!;
  // The document's head shows with its first line.
  const head = row > 0 && layout.rows[row - 1]!.kind !== "line" ? layout.tops[row - 1]! : start;
  if (head < top) return head;
  if (start + LINE_ROW > top + height) return start + LINE_ROW - height;
  return top;
}
