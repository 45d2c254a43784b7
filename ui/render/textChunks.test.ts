import { describe, expect, it } from "vitest";
import { characterBoundary, chunkBlock, CHUNK, LONGEST, textChunks } from "./textChunks";

describe("textChunks", () => {
  it.each([
    ["", 4, []],
    ["ab", 4, ["ab"]],
    ["a\nb\nc\nd\n", 4, ["a\nb\n", "c\nd\n"]],
    ["a\nb\nc\nd", 4, ["a\nb\n", "c\nd"]],
    ["abcdefgh\nij\n", 4, ["abcdefgh\n", "ij\n"]],
    ["a\r\nb\r\nc\r\n", 4, ["a\r\nb\r\n", "c\r\n"]],
    ["\n\n\n\n\n\n", 2, ["\n\n", "\n\n", "\n\n"]],
    ["no line feed at all", 4, ["no line feed at all"]],
  ])("%j in pieces of %i → %j", (text, size, pieces) => {
    expect(textChunks(text, size)).toEqual(pieces);
  });

  it("cuts a long text only after line feeds, into pieces that join to the text", () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `line ${i} ${"x".repeat(i % 90)}\r\n`);
    const text = lines.join("") + "last line without a feed";
    const pieces = textChunks(text, 1000);
    expect(pieces.join("")).toBe(text);
    expect(pieces.length).toBeGreaterThan(100);
    for (const piece of pieces.slice(0, -1)) {
      expect(piece.endsWith("\n")).toBe(true);
      expect(piece.length).toBeGreaterThanOrEqual(1000);
      expect(piece.slice(0, -1).indexOf("\n", 999)).toBe(-1);
    }
  });

  it("puts a piece in a block as text, never as markup", () => {
    const block = chunkBlock("<b>&amp;</b>\n");
    expect(block.tagName).toBe("DIV");
    expect(block.textContent).toBe("<b>&amp;</b>\n");
    expect(block.children).toHaveLength(0);
  });
});

describe("textChunks of long lines", () => {
  const joinsBack = (text: string, pieces: string[]) => expect(pieces.join("")).toBe(text);

  it.each([
    // A line longer than `longest` is cut after about `size` characters.
    ["abcdefghijkl", 4, 6, ["abcd", "efgh", "ijkl"]],
    // Just after a space shortly before the cut, where the line would wrap anyway.
    ["ab cdefghij", 4, 6, ["ab ", "cdef", "ghij"]],
    // Short lines before the long one stay in the piece; it goes on after the cut.
    ["a\nbcdefghijk\n", 4, 6, ["a\nbc", "defg", "hijk\n"]],
    // A line within `longest` stays whole, as before.
    ["abcde\ngh\n", 4, 6, ["abcde\n", "gh\n"]],
  ])("%j in pieces of %i, at most %i → %j", (text, size, longest, pieces) => {
    expect(textChunks(text, size, longest)).toEqual(pieces);
    joinsBack(text, pieces);
  });

  it("never cuts inside a character: surrogate pairs, accents, emoji sequences", () => {
    const cases = [
      "😀".repeat(5000), // astral characters: two code units each
      "a😀".repeat(3000), // pairs at every other offset
      "e\u0301".repeat(4000), // a letter and its combining accent
      "👩‍💻".repeat(2000), // an emoji ZWJ sequence of five code units
      "🇫🇷🇩🇪".repeat(2000), // regional indicator pairs
    ];
    const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });
    for (const text of cases) {
      const pieces = textChunks(text, 997, 1500);
      joinsBack(text, pieces);
      expect(pieces.length).toBeGreaterThan(3);
      const clusters = new Set([...segmenter.segment(text)].map((s) => s.index));
      let at = 0;
      for (const piece of pieces.slice(0, -1)) {
        at += piece.length;
        expect(clusters.has(at), `${JSON.stringify(text.slice(0, 6))} cut at ${at}`).toBe(true);
        expect(piece.length).toBeLessThanOrEqual(1500);
      }
    }
  });

  it("cuts a megabyte on one line into pieces of about the size, joined the text", () => {
    const words = "lorem ipsum dolor sit amet, ";
    const text = words.repeat(Math.ceil(1_000_000 / words.length)) + "end\n";
    const pieces = textChunks(text);
    joinsBack(text, pieces);
    expect(Math.max(...pieces.map((p) => p.length))).toBeLessThanOrEqual(LONGEST);
    for (const piece of pieces.slice(0, -1)) {
      // Each after a space, within a short way before the nominal size.
      expect(piece.endsWith(" ")).toBe(true);
      expect(piece.length).toBeGreaterThan(CHUNK - 300);
      expect(piece.length).toBeLessThanOrEqual(CHUNK);
    }
  });
});

describe("characterBoundary", () => {
  it.each([
    ["abc", 1, 1],
    ["a😀b", 2, 1], // inside the pair: before it
    ["a😀b", 3, 3],
    ["ae\u0301b", 2, 1], // between a letter and its accent: before the letter
    ["abc", 9, 3],
    ["😀", 1, 1], // no boundary after `from` (0) but the end: where asked
  ])("%j at %i → %i", (text, at, boundary) => {
    expect(characterBoundary(text, at)).toBe(boundary);
  });
});

describe("chunkBlock", () => {
  it("marks a piece that goes on with the same line", () => {
    expect(chunkBlock("abc", true).hasAttribute("data-cont")).toBe(true);
    expect(chunkBlock("abc\n").hasAttribute("data-cont")).toBe(false);
  });
});
