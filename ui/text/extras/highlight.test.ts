import { describe, expect, it } from "vitest";
import { markedWith } from "../markdown";
import { plainCode, recordCode, type RecordedCode } from "./codeBlocks";
import { highlightInto } from "./highlight";

function rendered(text: string): { html: string; code: RecordedCode[] } {
  const code: RecordedCode[] = [];
  return { html: markedWith(recordCode(code)).parse(text, { async: false }), code };
}

const THREE =
  "```js\nlet a;\n```\n\n<pre><code>raw</code></pre>\n\n```py\nx = 1\n```\n\n```go\nvar b int\n```\n";

describe("highlightInto", () => {
  it.each([
    // budget in ms (each block costs 5 on the fake clock) → blocks highlighted
    [1000, ["let a;", "x = 1", "var b int"]],
    [10, ["let a;", "x = 1"]],
    [0, []],
  ] as const)("with a budget of %i highlights %j and leaves the rest plain", (budget, texts) => {
    const { html, code } = rendered(THREE);
    let clock = 0;
    const out = highlightInto(html, code, budget, plainCode, () => (clock += 5));
    expect(out.blocks.map((b) => b.text)).toEqual(texts);
    expect(out.html.match(/class="hljs-/g)?.length ?? 0).toBeGreaterThanOrEqual(texts.length);
    expect(out.html).toContain("<pre><code>raw</code></pre>");
    if (texts.length < 3)
      expect(out.html).toContain('<code class="language-go">var b int\n</code>');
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
