import { describe, expect, it } from "vitest";
import { applyHighlights } from "./highlighted";
import type { CodeHighlight } from "../text/extras/highlight";
import type { Scheduler } from "./insertHtml";

function article(html: string): HTMLElement {
  const a = document.createElement("article");
  a.innerHTML = html;
  return a;
}

/** Colours `blocks` with the page's own scheduling; answers the count told at the end. */
function colour(a: HTMLElement, blocks: readonly CodeHighlight[]): number | null {
  let told: number | null = null;
  applyHighlights(a, blocks, { onDone: (n) => (told = n) });
  return told;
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
    const done = colour(a, [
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
    colour(a, [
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
      colour(a, [
        { text: "gone", html: "<b>gone</b>" },
        { text: "one", html: "<b>one</b>" },
      ]),
    ).toBe(0);
    expect(a.querySelector("code")!.innerHTML).toBe("one\n");
  });

  it("keeps each block's HTML to its own block, however it ends", () => {
    const a = article("<pre><code>a\n</code></pre><pre><code>b\n</code></pre>");
    expect(
      colour(a, [
        { text: "a", html: "<i>a</i></div></code></pre><b>leak</b>" },
        { text: "b", html: "<i>b</i>" },
      ]),
    ).toBe(2);
    const codes = a.querySelectorAll("pre > code");
    expect(codes[0]!.innerHTML).toBe("<i>a</i><b>leak</b>\n");
    expect(codes[1]!.innerHTML).toBe("<i>b</i>\n");
    expect(a.querySelectorAll("pre").length).toBe(2);
  });

  it("colours thousands of blocks a slice at a time, and stops when told", () => {
    const count = 1000;
    const a = article("<pre><code>let x;\n</code></pre>".repeat(count));
    const blocks = Array.from({ length: count }, () => ({
      text: "let x;",
      html: '<span class="hljs-keyword">let</span> x;',
    }));
    const queue: (() => void)[] = [];
    const scheduler: Scheduler = {
      next: (fn) => queue.push(fn),
      cancel: () => queue.splice(0),
    };
    const coloured = () => a.querySelectorAll("code > .hljs-keyword").length;
    let told: number | null = null;
    const stop = applyHighlights(a, blocks, { scheduler, sliceMs: 0, onDone: (n) => (told = n) });
    const first = coloured();
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(count);
    queue.shift()!();
    expect(coloured()).toBeGreaterThan(first);
    stop();
    expect(queue).toHaveLength(0);
    const stopped = coloured();
    expect(stopped).toBeLessThan(count);
    expect(told).toBeNull();

    // Run to the end, the count is told once all are in.
    const again = article("<pre><code>let x;\n</code></pre>".repeat(count));
    applyHighlights(again, blocks, { scheduler, sliceMs: 0, onDone: (n) => (told = n) });
    while (queue.length) queue.shift()!();
    expect(told).toBe(count);
    expect(again.querySelectorAll("code > .hljs-keyword").length).toBe(count);
  });
});
