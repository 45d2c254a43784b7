import { describe, expect, it } from "vitest";
import { markedWith, renderMarkdown } from "../markdown";
import { detectExtras, SHORTCODE } from "./detect";
import { emojiExtension } from "./emoji";
import { renderExtended } from "./extended";
import { mathExtensions } from "./math";
import { BLOCK_LIMIT } from "./highlight";

/** The first answer, then the highlighted one when there is one. */
async function both(text: string): Promise<{ first: string; second: string | null }> {
  const r = await renderExtended(text);
  return { first: r.html, second: r.highlight ? (await r.highlight()).html : null };
}

// Each construct, a fragment its output must hold and one it must not.
const CONSTRUCTS: readonly (readonly [string, string, string, string])[] = [
  [
    "note alert",
    "> [!NOTE]\n> Read this.\n",
    '<div class="markdown-alert markdown-alert-note">\n<p class="markdown-alert-title">Note</p>\n<p>Read this.</p>',
    "[!NOTE]",
  ],
  [
    "caution alert",
    "> [!CAUTION]\n> Hot.\n",
    '<div class="markdown-alert markdown-alert-caution">\n<p class="markdown-alert-title">Caution</p>',
    "<blockquote>",
  ],
  ["unknown alert kind stays a quote", "> [!FOO]\n> x\n", "<blockquote>", "markdown-alert"],
  [
    "footnote reference and section",
    "Text[^a].\n\n[^a]: The note.\n",
    '<sup><a id="footnote-ref-a" href="#footnote-a" data-footnote-ref',
    "[^a]",
  ],
  ["emoji shortcode", "Done :tada: :+1:\n", "<p>Done 🎉 👍</p>", ":tada:"],
  [
    "unknown shortcode stays text",
    "a :not-an-emoji-name: b\n",
    "<p>a :not-an-emoji-name: b</p>",
    "🎉",
  ],
  [
    "shortcode in inline code stays",
    "`:tada:` :tada:\n",
    "<p><code>:tada:</code> 🎉</p>",
    "<code>🎉",
  ],
  ["shortcode in a code block stays", "```\n:tada:\n```\n", "<code>:tada:\n</code>", "🎉"],
  [
    "inline math as MathML",
    "So $x^2$ holds.\n",
    '<span class="katex"><math xmlns="http://www.w3.org/1998/Math/MathML"><semantics><mrow><msup><mi>x</mi><mn>2</mn></msup>',
    "$x^2$",
  ],
  [
    "math fence as display MathML",
    "```math\n\\frac{1}{2}\n```\n",
    '<math xmlns="http://www.w3.org/1998/Math/MathML" display="block"><semantics><mrow><mfrac>',
    "language-math",
  ],
  [
    "a formula that fails shows its source as an error",
    "$\\frac{1}{$\n",
    '<span class="katex-error" title="ParseError',
    "<math",
  ],
  [
    "href in a formula is no link",
    "$\\href{javascript:alert(1)}{x}$\n",
    "<mtext>\\href</mtext>",
    'javascript:alert(1)"',
  ],
  ["url in a formula is no link", "$\\url{javascript:x}$\n", "<mtext>\\url</mtext>", "<a "],
  [
    "mermaid fence left for drawing",
    "```mermaid\ngraph TD; A-->B\n```\n",
    '<pre class="mermaid"><code class="language-mermaid">graph TD; A--&gt;B\n</code></pre>',
    "hljs",
  ],
];

describe("renderExtended", () => {
  it.each(CONSTRUCTS)("%s", async (_name, text, has, hasNot) => {
    const { first, second } = await both(text);
    expect(first).toContain(has);
    expect(first).not.toContain(hasNot);
    // Nothing to highlight: no second answer.
    expect(second).toBeNull();
  });

  it("answers a text that uses no extra exactly as the standard renderer", async () => {
    for (const text of [
      "# Title\n\nPlain *prose* with [a link](x).\n",
      "| a |\n|---|\n| b |\n",
      "```\nno language\n```\n",
    ]) {
      expect((await renderExtended(text)).html).toBe(renderMarkdown(text));
    }
  });

  it("leaves out only the math and emoji the scans rule out: the extension would find none there", () => {
    const texts = [
      './configure --prefix="$HOME/.local"\nmake -j"$(nproc)"\n',
      "Costs $5.\n\nAnd then $6\n",
      "*$x$*, **$y$**, _$z$_ and ~~$w$~~\n",
      "| f | g |\n|:---:|--:|\n| $x$| $$y$$|\n",
      "[$x$](u) and ![$y$](i.png)\n",
      "# $x$ #\n\n> - $$\n>   x\n>   $$\n",
      "1. $\r\n   x\r\n   $\r\n",
      "$\\$ and a$b$c$\n",
      "| :---: | :-: |\n:) :-) :P :tada :-:\n",
      "Yes :+1: :-1: :100:\n",
    ];
    // And texts made of the pieces a formula's scan reads.
    const pieces = ["$", "$$", "\\", "\\$", "\n", "x", " ", "*", "`", "|", "> ", ":"];
    let seed = 31;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let n = 0; n < 600; n++) {
      const length = 1 + Math.floor(next() * 12);
      texts.push(Array.from({ length }, () => pieces[Math.floor(next() * pieces.length)]).join(""));
    }
    const math = markedWith(...mathExtensions);
    const emoji = markedWith(emojiExtension(SHORTCODE));
    for (const text of texts) {
      const use = detectExtras(text);
      const plain = renderMarkdown(text);
      if (!use.math) expect(math.parse(text, { async: false }), text).toBe(plain);
      if (!use.emoji) expect(emoji.parse(text, { async: false }), text).toBe(plain);
    }
    // The shell variables and the alignment row load neither.
    expect(detectExtras(texts[0]!).math).toBe(false);
    expect(detectExtras(texts[8]!).emoji).toBe(false);
  });

  it("answers code first plain, then highlighted in a second answer", async () => {
    const text = "```js\nconst a = 'x'; // c\n```\n\n```nosuchlang\nplain\n```\n";
    const r = await renderExtended(text);
    expect(r.html).toBe(renderMarkdown(text));
    const second = await r.highlight!();
    expect(second.html).toContain(
      '<span class="hljs-keyword">const</span> a = <span class="hljs-string">&#x27;x&#x27;</span>',
    );
    expect(second.html).toContain('<span class="hljs-comment">// c</span>');
    expect(second.html).toContain('<code class="language-nosuchlang">plain\n</code>');
    expect(second.blocks).toEqual([
      { text: "const a = 'x'; // c", html: expect.stringContaining("hljs-keyword") },
    ]);
  });

  it("leaves a block over the limit plain, and the rest of the document highlighted", async () => {
    const huge = "x = 1\n".repeat(Math.ceil((BLOCK_LIMIT + 10) / 6));
    const r = await renderExtended("```python\n" + huge + "```\n\n```python\ny = 2\n```\n");
    const second = await r.highlight!();
    expect(second.blocks.map((b) => b.text)).toEqual(["y = 2"]);
    expect(second.html.slice(0, 200)).not.toContain("hljs");
  });

  it("renders a 10 MB code block and 10,000 footnotes (a hang would stop the test)", async () => {
    const code = "```js\n" + "let a = 1;\n".repeat(1_000_000) + "```\n";
    const r = await renderExtended(code);
    expect((await r.highlight!()).blocks).toEqual([]);
    const notes =
      Array.from({ length: 10_000 }, (_, i) => `r[^${i}]`).join(" ") +
      "\n\n" +
      Array.from({ length: 10_000 }, (_, i) => `[^${i}]: n${i}`).join("\n") +
      "\n";
    const html = (await renderExtended(notes)).html;
    expect(html.match(/data-footnote-backref/g)).toHaveLength(10_000);
    expect(html).toContain('<li id="footnote-9999">');
  }, 60_000);
});
