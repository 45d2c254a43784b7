// Where a link hint's label goes: over the gap above its link's first letter,
// or beside it where that would cover another target or leave the pane.
import { describe, expect, it } from "vitest";
import { type Box, hintPlace, lettersOf } from "./hintPlace";

const box = (left: number, top: number, right: number, bottom: number): Box => ({
  left,
  top,
  right,
  bottom,
});

// Lines of text 25 px apart, each line's box 19 px tall; a label 16 × 12.
// The boxes taken stand as they are: the caller passes the letters' part.
const line = (n: number, left: number, right: number) =>
  box(left, 100 + 25 * n, right, 119 + 25 * n);
const PANE = box(0, 0, 800, 600);
const W = 16;
const H = 12;

describe("lettersOf", () => {
  it("leaves out the room above the capitals and below the baseline", () => {
    expect(lettersOf(box(10, 100, 60, 118), 16)).toEqual(box(10, 102.4, 60, 114));
  });
});

describe("hintPlace", () => {
  it.each<[string, Box, Box[], Box, string, number, number]>([
    ["above its first letter", line(1, 200, 260), [], PANE, "above", 200, 115],
    [
      "above, beside a link before it on the same line",
      line(1, 200, 260),
      [line(1, 120, 190)],
      PANE,
      "above",
      200,
      115,
    ],
    // A link on the line above, across the gap: the label goes before its link.
    [
      "before, under a link on the line above",
      line(1, 200, 260),
      [line(0, 150, 230)],
      PANE,
      "before",
      181,
      128.5,
    ],
    // And where the text before it is another link too, over the gap below.
    [
      "below, between a link above and one just before",
      line(1, 200, 260),
      [line(0, 150, 230), line(1, 120, 198)],
      PANE,
      "below",
      200,
      142,
    ],
    // The pane's top edge: no room above.
    ["before, at the pane's top", box(200, 2, 260, 21), [], PANE, "before", 181, 5.5],
    // The pane's left edge: neither above (a link above) nor before.
    ["below, at the pane's left edge", line(1, 0, 60), [line(0, 0, 40)], PANE, "below", 0, 142],
    // Every side covers something: the one covering least, the first of equals.
    [
      "below, covering least when every side covers something",
      line(1, 200, 260),
      [box(200, 110, 260, 127), line(1, 120, 198), line(2, 150, 230)],
      PANE,
      "below",
      200,
      142,
    ],
    [
      "above, the first of the sides covering as little",
      line(1, 200, 260),
      [line(0, 150, 230), line(1, 120, 198), line(2, 150, 230)],
      PANE,
      "above",
      200,
      115,
    ],
  ])("places a label %s", (_label, first, taken, bounds, side, left, top) => {
    const at = hintPlace(first, W, H, taken, bounds);
    expect({ side: at.side, left: at.left, top: at.top }).toEqual({ side, left, top });
    expect({ right: at.right, bottom: at.bottom }).toEqual({ right: left + W, bottom: top + H });
  });

  it("never covers the letters of its own link's first line", () => {
    const first = line(1, 200, 260);
    const letters = lettersOf(first, 15);
    for (const taken of [[], [line(0, 150, 230)], [line(0, 150, 230), line(1, 120, 198)]]) {
      const at = hintPlace(first, W, H, taken, PANE);
      const across = Math.min(at.right, letters.right) - Math.max(at.left, letters.left);
      const down = Math.min(at.bottom, letters.bottom) - Math.max(at.top, letters.top);
      expect(across <= 1.5 || down <= 1.5).toBe(true);
    }
  });

  it("keeps clear of the labels placed before it", () => {
    const first = line(1, 200, 260);
    const placed = hintPlace(line(1, 196, 199), W, H, [], PANE);
    expect(placed.side).toBe("above");
    expect(hintPlace(first, W, H, [placed], PANE).side).toBe("before");
  });
});
