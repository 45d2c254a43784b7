// The results' rows: their places, those in sight, and scrolling a chosen line into it.
import { describe, expect, it } from "vitest";
import type { ResultGroup } from "./results";
import { DOC_ROW, layoutRows, LINE_ROW, NOTE_ROW, rowsInView, scrollToLine } from "./rows";

const group = (path: string, lines: number, error?: string): ResultGroup => ({
  doc: { name: path, path, ref: path },
  dir: "",
  count: lines,
  matches: lines,
  lines: Array.from({ length: lines }, (_, i) => ({
    line: i + 1,
    column: 0,
    text: "x",
    marks: [],
  })),
  ...(error === undefined ? {} : { error }),
});

const layout = layoutRows([group("a", 3), group("b", 0, "not valid UTF-8"), group("c", 2)]);

describe("rows", () => {
  it("places a head, a note and each line, one after another", () => {
    expect(
      layout.rows.map((r) => (r.kind === "line" ? `${r.group.doc.path}${r.index}` : r.kind)),
    ).toEqual(["doc", "a0", "a1", "a2", "doc", "note", "doc", "c3", "c4"]);
    expect(layout.tops[4]).toBe(DOC_ROW + 3 * LINE_ROW);
    expect(layout.height).toBe(3 * DOC_ROW + NOTE_ROW + 5 * LINE_ROW);
    expect(layout.lineRows).toEqual([1, 2, 3, 7, 8]);
  });

  it.each<[number, number, number, [number, number]]>([
    [0, 40, 0, [0, 2]],
    [30, 20, 0, [1, 3]],
    [0, 1000, 0, [0, 9]],
    [90, 10, 20, [3, 6]],
    [5000, 100, 0, [9, 9]],
  ])("from %d down %d (margin %d) shows rows %j", (top, height, margin, range) => {
    expect(rowsInView(layout, top, height, margin)).toEqual(range);
  });

  it.each<[number, number, number, number]>([
    // Already in sight: unchanged.
    [0, 0, 200, 0],
    // Below the band: scrolled just enough.
    [4, 0, 60, layout.tops[8]! + LINE_ROW - 60],
    // Above it: to the line's document head when it is the first line.
    [3, 200, 60, layout.tops[6]!],
    [1, 60, 60, layout.tops[2]!],
  ])("line %d from %d down %d scrolls to %d", (index, top, height, to) => {
    expect(scrollToLine(layout, index, top, height)).toBe(to);
  });
});
