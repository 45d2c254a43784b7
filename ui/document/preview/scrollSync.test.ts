import { describe, expect, it } from "vitest";
import { anchorList, lineOfOffset, offsetOfLine, type Anchor } from "./scrollSync";

// Blocks starting on lines 1, 3, 10 and 11 of a 20-line source, laid out at
// these offsets of a preview 1000 pixels high (a tall image on line 10).
const LIST: Anchor[] = [
  { top: 20, line: 1 },
  { top: 100, line: 3 },
  { top: 220, line: 10 },
  { top: 700, line: 11 },
];
const ANCHORS = anchorList(LIST);
const LINES = 20;
const HEIGHT = 1000;

describe("scroll sync's mapping", () => {
  it.each([
    [1, 20],
    [2, 60],
    [3, 100],
    [6.5, 160],
    [10.5, 460],
    [11, 700],
    [16, 850],
    [0.5, 10],
  ])("puts line %d at offset %d: a block's top, or between two", (line, offset) => {
    expect(offsetOfLine(ANCHORS, line, LINES, HEIGHT)).toBeCloseTo(offset);
  });

  it("maps every line to an offset and back to the same line, rising as the lines do", () => {
    let last = -Infinity;
    for (let line = 0.25; line <= LINES + 0.75; line += 0.25) {
      const offset = offsetOfLine(ANCHORS, line, LINES, HEIGHT);
      expect(offset).toBeGreaterThan(last);
      last = offset;
      expect(lineOfOffset(ANCHORS, offset, LINES, HEIGHT)).toBeCloseTo(line);
    }
  });

  it("reads the tops of a few blocks, not of every one", () => {
    const read = new Set<number>();
    const many = Array.from({ length: 10_000 }, (_, i) => ({ top: 20 * i, line: 1 + 2 * i }));
    const anchors = {
      length: many.length,
      line: (i: number) => many[i]!.line,
      top: (i: number) => {
        read.add(i);
        return many[i]!.top;
      },
    };
    expect(offsetOfLine(anchors, 5001, 20_000, 200_000)).toBeCloseTo(50_000);
    expect(lineOfOffset(anchors, 50_010, 20_000, 200_000)).toBeCloseTo(5002);
    expect(read.size).toBeLessThan(40);
  });

  it("keeps to the first block when two blocks share a line", () => {
    const anchors = anchorList([
      { top: 0, line: 1 },
      { top: 50, line: 1 },
      { top: 90, line: 4 },
    ]);
    expect(offsetOfLine(anchors, 2.5, 5, 200)).toBeCloseTo(70);
    expect(lineOfOffset(anchors, 70, 5, 200)).toBeCloseTo(2.5);
  });

  it("maps a preview with no blocks from its top to its end", () => {
    // The end stands for the end of the last line: line 11 of ten.
    expect(offsetOfLine(anchorList([]), 5.5, 10, 1100)).toBeCloseTo(550);
    expect(lineOfOffset(anchorList([]), 550, 10, 1100)).toBeCloseTo(5.5);
  });
});
