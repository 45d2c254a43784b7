import { describe, expect, it } from "vitest";
import { HINT_LETTERS, hintLabels, matchHint } from "./hintLabels";

describe("hintLabels", () => {
  it.each([
    [0, []],
    [1, ["a"]],
    [5, ["a", "s", "d", "f", "g"]],
    [9, ["a", "s", "d", "f", "g", "h", "j", "k", "l"]],
    [10, ["a", "s", "d", "f", "g", "h", "j", "k", "l", "q"]],
    [-3, []],
  ])("gives %d targets single letters of the home row first", (count, labels) => {
    expect(hintLabels(count)).toEqual(labels);
  });

  it.each([
    // targets, single letters, two-letter labels, their first letters
    [26, 26, 0, ""],
    [27, 25, 2, "m"],
    [60, 24, 36, "nm"],
    [200, 19, 181, "zxcvbnm"],
    [676, 0, 676, HINT_LETTERS],
  ])(
    "gives %d targets %d single letters and %d pairs, none the start of another",
    (count, singles, pairs, firsts) => {
      const labels = hintLabels(count);
      expect(labels).toHaveLength(count);
      expect(new Set(labels).size).toBe(count);
      expect(labels.filter((l) => l.length === 1)).toHaveLength(singles);
      expect(labels.filter((l) => l.length === 2)).toHaveLength(pairs);
      // Single letters come first, from the start of the letters.
      expect(labels.slice(0, singles).join("")).toBe(HINT_LETTERS.slice(0, singles));
      expect([...new Set(labels.slice(singles).map((l) => l[0]))].join("")).toBe(firsts);
      // Labels are one or two letters: none begins another when no pair begins with a single.
      const alone = new Set(labels.filter((l) => l.length === 1));
      expect(labels.filter((l) => l.length === 2 && alone.has(l[0]!))).toEqual([]);
    },
  );

  it("labels at most every pair of letters", () => {
    expect(hintLabels(1000)).toHaveLength(676);
    expect(hintLabels(5, "ab")).toEqual(["aa", "ab", "ba", "bb"]);
    expect(hintLabels(3, "ab")).toEqual(["a", "ba", "bb"]);
  });
});

describe("matchHint", () => {
  const labels = ["a", "s", "da", "ds"];
  it.each([
    ["a", { type: "follow", index: 0 }],
    ["S", { type: "follow", index: 1 }],
    ["d", { type: "narrow" }],
    ["dS", { type: "follow", index: 3 }],
    ["", { type: "narrow" }],
    ["x", { type: "none" }],
    ["dx", { type: "none" }],
    ["aa", { type: "none" }],
  ])("%j is %j", (typed, match) => {
    expect(matchHint(labels, typed)).toEqual(match);
  });
});
