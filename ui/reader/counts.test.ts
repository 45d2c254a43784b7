// The status line's word count and reading time, and where the words come from.
import { describe, expect, it } from "vitest";
import { describeHtml } from "../render/document";
import { renderMarkdown } from "../text/markdown";
import { countsText, wordsOf } from "./counts";

describe("counts", () => {
  it.each([
    [0, "0 words"],
    [1, "1 word · 1 min read"],
    [99, "99 words · 1 min read"],
    [300, "300 words · 2 min read"],
    [1234, "1,234 words · 6 min read"],
  ])("%i words read as %s", (words, text) => {
    expect(countsText(words)).toBe(text);
  });

  it("counts what a reader sees of Markdown, the text itself of plain documents", () => {
    const source = "# Title\n\n[a link](https://example.com/long/address) and `code`\n";
    const rendered = describeHtml(renderMarkdown(source));
    expect(wordsOf(rendered, source, true)).toBe(5); // Title, a, link, and, code
    // Until the render is in there is no count; a stopped render counts the source.
    expect(wordsOf(null, source, true)).toBeNull();
    expect(wordsOf({ kind: "plain", text: source }, source, true)).toBe(
      wordsOf(null, source, false),
    );
    expect(wordsOf(null, "plain words here\n", false)).toBe(3);
  });
});
