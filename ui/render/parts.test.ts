import { describe, expect, it } from "vitest";
import { MOST_PARTS, PART_MIN, partCount, partCuts, partsOf } from "./parts";

describe("how many parts a text renders in", () => {
  it.each<[string, number, number, number]>([
    ["a short text", PART_MIN - 1, 16, 1],
    ["one core", 10 * PART_MIN, 1, 1],
    ["a core kept for the page", 10 * PART_MIN, 4, 3],
    ["no part shorter than the least", 2.5 * PART_MIN, 16, 2],
    ["no more than the most", 100 * PART_MIN, 64, MOST_PARTS],
  ])("%s", (_, length, cores, parts) => {
    expect(partCount(length, cores)).toBe(parts);
  });
});

describe("where a text is cut into parts", () => {
  const section = (i: number) => `## Part ${i}\n\n${"Words of a paragraph. ".repeat(20)}\n\n`;
  const sections = (n: number) => Array.from({ length: n }, (_, i) => section(i)).join("");

  it("cuts before headings after a blank line, parts of about the same length", () => {
    const text = sections(40);
    const cuts = partCuts(text, 4);
    expect(cuts).toHaveLength(3);
    for (const cut of cuts) expect(text.slice(cut).startsWith("## Part ")).toBe(true);
    const parts = partsOf(text, cuts);
    expect(parts.join("")).toBe(text);
    for (const part of parts) expect(part.length / text.length).toBeCloseTo(0.25, 1);
  });

  it.each<[string, string]>([
    ["a code fence", "```md\n\n## Not a heading\n\n```\n\n"],
    ["a tilde fence", "~~~~\n\n## Not a heading\n\n~~~~\n\n"],
    ["raw HTML that a blank line does not end", "<pre>\n\n## Not a heading\n\n</pre>\n\n"],
    ["a comment", "<!--\n\n## Not a heading\n\n-->\n\n"],
  ])("never cuts inside %s", (_, block) => {
    // The block spans the middle of the text, where the cut would fall.
    const filler = "Words of a paragraph.\n\n".repeat(200);
    const inner = block.replace("## Not a heading", `${filler}## Not a heading\n\n${filler}`);
    const text = `${filler}${inner}## After\n\nEnd.\n`;
    const cuts = partCuts(text, 2);
    const opens = text.indexOf(block.slice(0, 4));
    const closes = text.lastIndexOf(block.trimEnd().split("\n").at(-1)!);
    for (const cut of cuts) expect(cut < opens || cut > closes).toBe(true);
    expect(cuts.map((c) => text.slice(c, c + 8))).toEqual(["## After"]);
  });

  it.each<[string, string, number, boolean]>([
    ["one part", sections(40), 1, false],
    ["no heading after a blank line", "Words.\n".repeat(5000), 4, false],
    ["footnotes of the extended renderer", sections(40) + "A note[^1].\n\n[^1]: n\n", 4, true],
  ])("makes no cut for %s", (_, text, parts, extended) => {
    expect(partCuts(text, parts, extended)).toEqual([]);
    expect(partsOf(text, [])).toEqual([text]);
  });

  it("leaves a display formula of the extended renderer whole", () => {
    const filler = "Words.\n\n".repeat(300);
    // The formula's heading past the middle, where the first cut may fall.
    const text = `${filler}${filler}$$\n\n## x\n\n$$\n\n${filler}## After\n\nEnd.\n`;
    expect(partCuts(text, 2, true).map((c) => text.slice(c, c + 8))).toEqual(["## After"]);
    expect(partCuts(text, 2, false).map((c) => text.slice(c, c + 4))).toEqual(["## x"]);
  });
});
