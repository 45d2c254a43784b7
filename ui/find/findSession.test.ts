// Which match a find bar opened elsewhere makes current: the place of a line
// in the searched text, or the nearest in a rendered view of it.
import { describe, expect, it } from "vitest";
import { nearestMatch, offsetOfLine } from "./findSession";

describe("offsetOfLine", () => {
  it.each([
    ["a\nbc\n\nd", 1, 0],
    ["a\nbc\n\nd", 2, 2],
    ["a\nbc\n\nd", 4, 6],
    ["a\nbc\n\nd", 9, 7],
    ["a\r\nb", 2, 3],
    ["", 1, 0],
  ])("in %j line %d starts at %d", (text, line, offset) => {
    expect(offsetOfLine(text, line)).toBe(offset);
  });
});

describe("nearestMatch", () => {
  it.each<[string, number[], number, [number, number, number], number]>([
    ["as many matches: the same one", [5, 50, 90], 100, [2, 3, 0.1], 2],
    ["fewer: the nearest to the place", [10, 60], 100, [2, 3, 0.55], 1],
    ["more: the nearest to the place", [1, 2, 3, 40, 80], 100, [0, 2, 0.45], 3],
    ["halfway: the earlier", [20, 40], 100, [1, 3, 0.3], 0],
    ["before every match", [30, 60], 100, [0, 1, 0], 0],
    ["past every match", [30, 60], 100, [0, 1, 1], 1],
    ["none", [], 100, [0, 1, 0.5], -1],
  ])("%s", (_, starts, length, [ordinal, count, fraction], expected) => {
    expect(nearestMatch(starts, length, { ordinal, count, fraction })).toBe(expected);
  });
});
