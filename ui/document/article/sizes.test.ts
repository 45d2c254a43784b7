import { describe, expect, it } from "vitest";
import type { ChunkSize } from "../../render/document";
import { FALLBACK_METRICS, charsPerRow, chunkHeight, measureMetrics, rowsOf } from "./sizes";

const NONE: ChunkSize = { prose: 0, blocks: 0, lines: 0, rows: 0, headings: 0, images: 0 };
const m = FALLBACK_METRICS;

describe("a run of blocks' estimated height", () => {
  it.each<[string, Partial<ChunkSize>, number]>([
    ["nothing", {}, 0],
    // Two full rows of prose and the half row a paragraph ends in, and its margins.
    ["a paragraph", { prose: (2 * m.width) / m.char, blocks: 1 }, 2.5 * m.line + m.gap],
    ["a block of code", { blocks: 1, lines: 10 }, 0.5 * m.line + m.gap + 10 * m.code],
    ["a table", { rows: 4 }, 4 * m.row],
    [
      "a heading",
      { prose: 5, blocks: 1, headings: 1 },
      ((5 * m.char) / m.width + 0.5) * m.line + m.gap + m.heading,
    ],
    ["an image", { images: 2 }, 2 * m.image],
  ])("%s", (_, size, height) => {
    expect(chunkHeight({ ...NONE, ...size }, m)).toBeCloseTo(height, 6);
  });

  it("grows as the column narrows", () => {
    const size = { ...NONE, prose: 10_000, blocks: 20 };
    expect(chunkHeight(size, { ...m, width: 320 })).toBeGreaterThan(chunkHeight(size, m));
  });

  it("takes the fallback metrics where nothing is laid out", () => {
    // The test page lays out nothing: no width to measure.
    const root = document.createElement("article");
    document.body.append(root);
    expect(measureMetrics(root)).toBe(FALLBACK_METRICS);
    expect(root.childElementCount).toBe(0);
    root.remove();
  });
});

describe("rows of preformatted text", () => {
  it.each<[string, string, number, number, number, number]>([
    ["one line", "abc", 0, 3, 80, 1],
    ["lines, an empty one too", "abc\nde\n\nfg", 0, 10, 80, 4],
    ["a long line wraps", "abcdefghijk", 0, 11, 4, 3],
    ["from the middle", "abc\nde\n\nfg", 4, 10, 80, 3],
    ["a line feed at the end begins no row", "abc\n", 0, 4, 80, 1],
  ])("%s", (_, text, from, to, perRow, rows) => {
    expect(rowsOf(text, from, to, perRow)).toBe(rows);
  });

  it("holds at least one character a row", () => {
    expect(charsPerRow(800, 8)).toBe(100);
    expect(charsPerRow(5, 8)).toBe(1);
    expect(charsPerRow(800, 0)).toBe(800);
  });
});
