import { describe, expect, it } from "vitest";
import {
  DEFAULT_FIND_OPTIONS,
  firstAtOrAfter,
  matcherFor,
  patternError,
  searchWindow,
  WINDOW,
  type FindOptions,
  type Matches,
} from "./search";

/** Every match of `query` in `text`, as [start, end] pairs, searched in windows of `step`. */
function all(text: string, query: string, options: Partial<FindOptions> = {}, step = WINDOW) {
  const re = matcherFor(query, { ...DEFAULT_FIND_OPTIONS, ...options });
  if (!re) return null;
  const found: Matches = { starts: [], ends: [] };
  for (let at = 0; at < text.length;) {
    at = searchWindow(text, re, at, Math.min(text.length, at + step), found);
  }
  return found.starts.map((s, i) => [s, found.ends[i]]);
}

describe("matcherFor", () => {
  it.each([
    ["", null],
    ["   \n\t", null],
    ["a.b*c", String.raw`a\.b\*c`],
    ["(x)[y]{z}", String.raw`\(x\)\[y\]\{z\}`],
    ["a/b-c", String.raw`a\/b-c`],
    ["two  words", String.raw`two\s+words`],
    ["  padded ", "padded"],
  ])("%j gives %j", (query, source) => {
    expect(matcherFor(query, DEFAULT_FIND_OPTIONS)?.source ?? null).toBe(source);
  });
});

describe("searchWindow", () => {
  it.each<[string, string, string, Partial<FindOptions>, number[][]]>([
    [
      "any case by default",
      "Alpha alpha ALPHA",
      "alpha",
      {},
      [
        [0, 5],
        [6, 11],
        [12, 17],
      ],
    ],
    ["match case", "Alpha alpha ALPHA", "alpha", { matchCase: true }, [[6, 11]]],
    [
      "inside words",
      "alphabet subalpha",
      "alpha",
      {},
      [
        [0, 5],
        [12, 17],
      ],
    ],
    ["whole words only", "alphabet alpha subalpha", "alpha", { wholeWord: true }, [[9, 14]]],
    [
      "punctuation is a boundary",
      "(alpha) alpha_x alpha()",
      "alpha",
      { wholeWord: true },
      [
        [1, 6],
        [16, 21],
      ],
    ],
    [
      "letters of any script are word",
      "éalpha alphaé alpha",
      "alpha",
      { wholeWord: true },
      [[14, 19]],
    ],
    [
      "whitespace runs match a space",
      "two\n  words two words",
      "two words",
      {},
      [
        [0, 11],
        [12, 21],
      ],
    ],
    ["a line break between blocks is a space", "cell\nnext", "cell next", {}, [[0, 9]]],
    ["no word across blocks", "cell\nnext", "cellnext", {}, []],
    [
      "matches do not overlap",
      "aaaa",
      "aa",
      {},
      [
        [0, 2],
        [2, 4],
      ],
    ],
    [
      "regex characters are plain",
      "a.c abc a.c",
      "a.c",
      {},
      [
        [0, 3],
        [8, 11],
      ],
    ],
    [
      "astral characters",
      "😀x 😀x",
      "😀x",
      {},
      [
        [0, 3],
        [4, 7],
      ],
    ],
  ])("%s", (_, text, query, options, expected) => {
    expect(all(text, query, options)).toEqual(expected);
  });

  it("finds the same in small windows as in one, at every window boundary", () => {
    const text = "alpha, alphabet; the alpha\n\nalpha alpha-alpha ".repeat(7);
    for (const options of [{}, { wholeWord: true }, { matchCase: true }]) {
      const whole = all(text, "alpha", options);
      for (const step of [1, 2, 3, 5, 7, 13]) {
        expect(all(text, "alpha", options, step), `step ${step}`).toEqual(whole);
      }
    }
  });

  it("measures a match that the window's end cuts short on the whole text", () => {
    // A run of whitespace longer than a window: "two words" and "two word" must see all of it.
    const text = `two${" ".repeat(WINDOW + 10)}words`;
    expect(all(text, "two words")).toEqual([[0, text.length]]);
    expect(all(text, "two word", { wholeWord: true })).toEqual([]);
  });
});

describe("regular expressions", () => {
  it.each<[string, string, string, Partial<FindOptions>, number[][]]>([
    [
      "alternation",
      "cat dog cow",
      "cat|cow",
      {},
      [
        [0, 3],
        [8, 11],
      ],
    ],
    [
      "any case",
      "Cat CAT",
      "c.t",
      {},
      [
        [0, 3],
        [4, 7],
      ],
    ],
    ["match case", "Cat cat", "c.t", { matchCase: true }, [[4, 7]]],
    [
      "^ and $ at every line",
      "ab\nab\nb",
      "^a|b$",
      {},
      [
        [0, 1],
        [1, 2],
        [3, 4],
        [4, 5],
        [6, 7],
      ],
    ],
    [
      "whole words around the whole pattern",
      "cats cat scat",
      "cat|scat",
      { wholeWord: true },
      [
        [5, 8],
        [9, 13],
      ],
    ],
    ["JavaScript's escapes", "$5", "\\u0024\\u{35}", {}, [[0, 2]]],
    [
      "blanks stay as typed",
      "a  b",
      " ",
      {},
      [
        [1, 2],
        [2, 3],
      ],
    ],
    ["empty matches count for nothing", "xax", "a*", {}, [[1, 2]]],
  ])("%s", (_, text, query, options, expected) => {
    expect(all(text, query, { ...options, regex: true })).toEqual(expected);
  });

  it("says why a pattern does not compile, and finds nothing with it", () => {
    expect(patternError("(", { ...DEFAULT_FIND_OPTIONS, regex: true })).toMatch(
      /Invalid regular expression/,
    );
    expect(matcherFor("(", { ...DEFAULT_FIND_OPTIONS, regex: true })).toBeNull();
    expect(patternError("(", DEFAULT_FIND_OPTIONS)).toBeNull();
    expect(patternError("(a)", { ...DEFAULT_FIND_OPTIONS, regex: true })).toBeNull();
    expect(matcherFor("", { ...DEFAULT_FIND_OPTIONS, regex: true })).toBeNull();
  });
});

describe("firstAtOrAfter", () => {
  it.each([
    [[], 5, 0],
    [[2, 8, 20], 0, 0],
    [[2, 8, 20], 8, 1],
    [[2, 8, 20], 9, 2],
    [[2, 8, 20], 21, 3],
  ])("in %j from %d is %d", (starts, offset, index) => {
    expect(firstAtOrAfter(starts, offset)).toBe(index);
  });
});
