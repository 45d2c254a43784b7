import { describe, expect, it } from "vitest";
import { markedWith } from "../markdown";
import { plainCode, recordCode, type RecordedCode } from "./codeBlocks";
import { BLOCK_COST, HIGHLIGHT_BUDGET, highlightInto } from "./highlight";

function rendered(text: string): { html: string; code: RecordedCode[] } {
  const code: RecordedCode[] = [];
  return { html: markedWith(recordCode(code)).parse(text, { async: false }), code };
}

const THREE =
  "```js\nlet a;\n```\n\n<pre><code>raw</code></pre>\n\n```py\nx = 1\n```\n\n```go\nvar b int\n```\n";

describe("highlightInto", () => {
  // The blocks cost their text plus BLOCK_COST each: 6, 5 and 9 characters.
  const cost = (...texts: string[]) => texts.reduce((sum, t) => sum + t.length + BLOCK_COST, 0);
  it.each([
    ["all three", cost("let a;", "x = 1", "var b int"), ["let a;", "x = 1", "var b int"]],
    [
      "one character short of the third",
      cost("let a;", "x = 1", "var b int") - 1,
      ["let a;", "x = 1"],
    ],
    ["exactly two", cost("let a;", "x = 1"), ["let a;", "x = 1"]],
    ["less than the first", cost("let a;") - 1, []],
    ["nothing", 0, []],
  ] as const)(
    "with a budget of %s highlights those and leaves the rest plain",
    (_name, budget, texts) => {
      const { html, code } = rendered(THREE);
      const out = highlightInto(html, code, budget, plainCode);
      expect(out.blocks.map((b) => b.text)).toEqual(texts);
      expect(out.html.match(/class="hljs-/g)?.length ?? 0).toBeGreaterThanOrEqual(texts.length);
      expect(out.html).toContain("<pre><code>raw</code></pre>");
      if (texts.length < 3)
        expect(out.html).toContain('<code class="language-go">var b int\n</code>');
    },
  );

  it("stops at the budget however small the blocks: 20,000 of them cost their count", () => {
    const text = Array.from({ length: 20_000 }, (_, i) => "```js\nlet a" + i + ";\n```\n").join(
      "\n",
    );
    const { html, code } = rendered(text);
    const out = highlightInto(html, code, HIGHLIGHT_BUDGET, plainCode);
    const each = "let a0;".length + BLOCK_COST;
    expect(out.blocks.length).toBeGreaterThan(HIGHLIGHT_BUDGET / (each + 6));
    expect(out.blocks.length).toBeLessThanOrEqual(HIGHLIGHT_BUDGET / each);
    // The rest is the standard markup, untouched.
    expect(out.html).toContain('<code class="language-js">let a19999;\n</code>');
    expect(out.html.match(/hljs-keyword/g)).toHaveLength(out.blocks.length);
  });

  it("replaces only the recorded markup, even where the same text stands before it", () => {
    const text = "    let a;\n\n```js\nlet a;\n```\n";
    const { html, code } = rendered(text);
    const out = highlightInto(html, code, 1000, plainCode);
    expect(out.html).toBe(
      '<pre><code>let a;\n</code></pre>\n<pre><code class="language-js"><span class="hljs-keyword">let</span> a;\n</code></pre>\n',
    );
  });
});
