import { describe, expect, it } from "vitest";
import { previewEnd } from "./preview";

/** `head` padded to 100 characters of paragraph text, then `tail`: where the cut falls in `tail`. */
function cutIn(head: string, tail: string): number | null {
  const pad = "x".repeat(Math.max(0, 100 - head.length - 2));
  const text = `${head}${pad}\n\n${tail}`;
  const end = previewEnd(text, 0, 100, 400);
  return end === text.length ? null : end - (text.length - tail.length);
}

describe("previewEnd", () => {
  it.each([
    ["a heading after a blank line", "", "para\n\n## Two\n", 6],
    ["the first of several headings", "", "## One\n\n## Two\n", 0],
    ["a heading of any level", "", "p\n\n###### Six\n", 3],
    ["a heading with nothing after its marks", "", "p\n\n#\n", 3],
    ["a heading after CRLF lines", "", "p\r\n\r\n# T\r\n", 5],
    ["not a heading right under a paragraph line", "", "p\n# T\n", null],
    ["not '#' without a blank after it", "", "p\n\n#tag\n", null],
    ["not an indented heading (a list item's)", "", "- a\n\n  # T\n", null],
    ["not seven marks", "", "p\n\n####### T\n", null],
    ["not inside a backtick fence", "```md\n", "\n# T\n```\n\n# U\n", 10],
    ["not inside a tilde fence", "~~~\n", "\n# T\n~~~\n\n# U\n", 10],
    ["not where a shorter fence is no closing", "````\n", "```\n\n# T\n````\n\n# U\n", 15],
    ["not where the other character is no closing", "```\n", "~~~\n\n# T\n```\n\n# U\n", 14],
    ["a closing fence with blanks after it", "```\n", "```  \n\n# T\n", 7],
    ["after a backtick line that is inline code, not a fence", "```a`b\n", "\n# T\n", 1],
  ])("%s", (_, head, tail, at) => {
    expect(cutIn(head, tail)).toBe(at);
  });

  it("keeps a short text whole, and one with no heading between the bounds", () => {
    const long = `${"p\n\n".repeat(100)}# Late\n`;
    // Too short: whole.
    expect(previewEnd("p\n\n# T\n".repeat(10), 1000, 1, 400)).toBe(70);
    // A heading only before `at` or after `until`: whole.
    expect(previewEnd(`# Early\n\n${long}`, 0, 100, 200)).toBe(long.length + 9);
    // Between the bounds: cut before it.
    expect(previewEnd(long, 0, 100, 400)).toBe(300);
  });
});
