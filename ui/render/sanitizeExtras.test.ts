import { describe, expect, it } from "vitest";
import { renderExtended } from "../text/extras/extended";
import { sanitizeChildren, sanitizeForExport } from "./sanitize";

function sanitized(html: string, extended: boolean): HTMLElement {
  const box = document.createElement("div");
  box.innerHTML = html;
  sanitizeChildren(box, extended);
  return box;
}

const FIXTURE = [
  "> [!TIP]\n> Try it.\n",
  "Ref[^n] :rocket: $a_1$\n",
  "```js\nlet x = 1;\n```\n",
  "```mermaid\ngraph TD; A-->B\n```\n",
  "$\\frac{1}{$\n",
  "[^n]: The note.\n",
].join("\n");

// What the extras produce, found by a selector after sanitizing; all but the
// footnote reference (plain markup) are the extras' own and a standard document drops them.
const KEPT: readonly (readonly [string, string])[] = [
  ["alert", "div.markdown-alert.markdown-alert-tip > p.markdown-alert-title"],
  ["footnote reference", 'sup > a[href="#footnote-n"][id="user-content-footnote-ref-n"]'],
  [
    "footnote section and back-link",
    'section.footnotes li[id="user-content-footnote-n"] a[href="#footnote-ref-n"]',
  ],
  ["math", "span.katex > math > semantics > mrow > msub > mi"],
  ["tex annotation", 'annotation[encoding="application/x-tex"]'],
  ["math error", "span.katex-error[title]"],
  ["token classes", "pre > code.language-js > span.hljs-keyword"],
  ["diagram fence", "pre.mermaid > code.language-mermaid"],
];

describe("the sanitizer with the extras", () => {
  it.each(KEPT)(
    "keeps the %s in an extended document, not the extras' markup in a standard one",
    async (name, selector) => {
      const r = await renderExtended(FIXTURE);
      const html = (await r.highlight!()).html;
      expect(sanitized(html, true).querySelector(selector)).not.toBeNull();
      const standard = sanitized(html, false).querySelector(selector);
      if (name === "footnote reference") expect(standard).not.toBeNull();
      else expect(standard).toBeNull();
      const exported = document.createElement("div");
      exported.innerHTML = sanitizeForExport(html, true);
      expect(exported.querySelector(selector.replaceAll("user-content-", ""))).not.toBeNull();
    },
  );

  // Raw HTML a document writes gains no new powers from the extras' lists.
  it.each([
    ["link on a formula", '<math href="javascript:window.__ran=1"><mi>x</mi></math>', "[href]"],
    ["xlink on a formula", '<math><mi xlink:href="javascript:1">x</mi></math>', "[*|href]"],
    ["style on a formula", '<math style="position:fixed;inset:0"><mi>x</mi></math>', "[style]"],
    [
      "script in a formula",
      "<math><mtext><script>window.__ran=1</script></mtext></math>",
      "script",
    ],
    [
      "annotation-xml",
      '<math><semantics><annotation-xml encoding="text/html"><img src=x onerror=window.__ran=1></annotation-xml></semantics></math>',
      "annotation-xml, img",
    ],
    ["style on an alert", '<div class="markdown-alert" style="position:fixed">x</div>', "[style]"],
    ["chrome class beside an extra's", '<div class="hljs toolbar">x</div>', ".toolbar"],
    ["svg icon", '<svg><use href="#x"/></svg>', "svg, use"],
    [
      "data attributes",
      "<section data-footnotes data-on>x</section>",
      "[data-footnotes], [data-on]",
    ],
  ])("%s stays powerless", (_name, html, selector) => {
    for (const box of [
      sanitized(html, true),
      (() => {
        const d = document.createElement("div");
        d.innerHTML = sanitizeForExport(html, true);
        return d;
      })(),
    ]) {
      expect(box.querySelector(selector)).toBeNull();
      expect(box.innerHTML).not.toMatch(/javascript:|onerror|window\.__ran/);
    }
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });
});
