// Where the find bar's current match goes for an opened result.
import { describe, expect, it } from "vitest";
import { targetFor } from "./arrival";

const query = { query: "needle", matchCase: false, wholeWord: false, regex: false };
const text = "# Needle\n\nA needle, and a [needle](x).\n\nThe last needle.\n";
const line = (n: number, column: number, start: number) => ({
  line: n,
  column,
  text: "…",
  marks: [[start, start + 6]] as [number, number][],
});

describe("targetFor", () => {
  it("names the line and column in the text itself", () => {
    expect(targetFor(text, line(3, 10, 7), query, false)).toEqual({ line: 3, column: 17 });
  });

  it("places the match among the text's matches for the rendered view", () => {
    // The third of four matches, a little over halfway through the text.
    expect(targetFor(text, line(3, 0, 17), query, true)).toEqual({
      ordinal: 2,
      count: 4,
      fraction: 27 / text.length,
    });
  });
});
