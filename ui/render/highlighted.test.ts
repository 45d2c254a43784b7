import { describe, expect, it } from "vitest";
import { describeHtml } from "./document";
import { applyHighlights, isHighlighted, withHighlights } from "./highlighted";

function article(html: string): HTMLElement {
  const a = document.createElement("article");
  a.innerHTML = html;
  return a;
}

describe("applyHighlights", () => {
  it("colours the blocks that show each text, in order, passing over changed ones", () => {
    const a = article(
      [
        '<pre><code class="language-js">let a;\n</code></pre>',
        '<pre class="ivrel-plain">shown as text</pre>',
        '<pre><code class="language-js">edited since\n</code></pre>',
        '<pre><code class="language-js">let b;\n</code></pre>',
      ].join(""),
    );
    const done = applyHighlights(a, [
      { text: "let a;", html: '<span class="hljs-keyword">let</span> a;' },
      { text: "let b;", html: '<span class="hljs-keyword">let</span> b;' },
    ]);
    expect(done).toBe(2);
    const codes = a.querySelectorAll("pre > code");
    expect(codes[0]!.innerHTML).toBe('<span class="hljs-keyword">let</span> a;\n');
    expect(codes[1]!.innerHTML).toBe("edited since\n");
    expect(codes[2]!.innerHTML).toBe('<span class="hljs-keyword">let</span> b;\n');
  });

  it("sanitizes a block's highlighted HTML before it reaches the page", () => {
    const a = article("<pre><code>x\n</code></pre>");
    applyHighlights(a, [
      {
        text: "x",
        html: '<span class="hljs-string toolbar" onclick="window.__ran=1">x</span><img src=y onerror="window.__ran=1">',
      },
    ]);
    expect(a.querySelector("code")!.innerHTML).toBe(
      '<span class="hljs-string">x</span><img src="y">\n',
    );
  });

  it("stops at the first block the article no longer has", () => {
    const a = article("<pre><code>one\n</code></pre>");
    expect(
      applyHighlights(a, [
        { text: "gone", html: "<b>gone</b>" },
        { text: "one", html: "<b>one</b>" },
      ]),
    ).toBe(0);
    expect(a.querySelector("code")!.innerHTML).toBe("one\n");
  });

  it("marks the second answer as the first's, with the first kept", () => {
    const first = describeHtml("<pre><code>a\n</code></pre>");
    const second = withHighlights(first, "<pre><code><b>a</b>\n</code></pre>", []);
    expect(isHighlighted(second)).toBe(true);
    expect(isHighlighted(first)).toBe(false);
    expect(second.highlightOf).toBe(first);
    expect(second.outline).toBe(first.outline);
  });
});
