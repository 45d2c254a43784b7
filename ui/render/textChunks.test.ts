import { describe, expect, it } from "vitest";
import { chunkBlock, textChunks } from "./textChunks";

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
