// The renderer's own markup goes into the page unjudged, and only that: runs
// marked trusted are ones the sanitizer would keep as they are, raw HTML and
// what it wraps is judged, and a document reads the same either way.
import { describe, expect, it } from "vitest";
import { renderExtended } from "../text/extras/extended";
import { markedWith, renderWith } from "../text/markdown";
import { newTrustMark, openAfter, trustMarks } from "../text/trustMarks";
import { ATTACKS } from "./__fixtures__/attacks";
import { insertHtml } from "./insertHtml";
import { viewPreparer } from "./prepare";
import { sanitizeChildren } from "./sanitize";
import { parsePieces, withoutMarks } from "./trustedPieces";

const mark = newTrustMark();
const marks = [trustMarks(mark)];
const standard = markedWith(...marks);

/** `text` as the render worker answers it, standard or extended. */
async function rendered(text: string, extended: boolean): Promise<string> {
  return extended
    ? (await renderExtended(text, undefined, marks)).html
    : renderWith(standard, text);
}

/** The runs of `html` between the marks: [trusted, html] each. */
function runs(html: string): [boolean, string][] {
  return html.split(mark).map((piece, i) => [i % 2 === 1, piece] as [boolean, string]);
}

/** `html` in an article as the view puts it in, with or without its marks. */
function inView(html: string, extended: boolean, withMark: boolean, progressive = false): string {
  const article = document.createElement("article");
  insertHtml(article, withMark ? html : withoutMarks(html, mark), {
    sanitize: viewPreparer(extended),
    ...(withMark ? { mark } : {}),
    ...(progressive ? { from: 0, batch: 1, maxBatch: 1, scheduler: now } : {}),
  });
  return article.innerHTML;
}

/** Runs every slice at once, so a progressive insertion is done when it returns. */
const now = { next: (fn: () => void) => (fn(), null), cancel: () => {} };

const README = [
  "# Project\n\nA *reader* with [docs](docs/guide.md) and `code`, see https://example.com.\n",
  '<p align="center">\n<img src="logo.png" width="80">\n</p>\n',
  "<details>\n<summary>More</summary>\n\n- one\n- two\n\n</details>\n",
  "## Install\n\n```sh\nmake install\n```\n\n| a | b |\n|:-|-:|\n| 1 | [x](#install) |\n",
  "- [x] done\n- [ ] open\n\n> quote\n\n1. first\n2. second\n",
  '<div align="center">\n\n**Bold** in a centred block.\n\n</div>\n\nAfter.\n',
  "A line with <kbd>Ctrl</kbd> inline.\n\n---\n\nLast words :tada:.\n",
].join("\n");

const EXTENDED = [
  "> [!NOTE]\n> An alert with `code`.\n",
  "A claim[^1] and $x^2$.\n\n[^1]: The note, with <b>raw</b> HTML.\n",
  "```mermaid\ngraph TD; A-->B\n```\n\n```js\nconst a = 1;\n```\n",
].join("\n");

describe("trust marks", () => {
  it.each([
    ["standard", README, false],
    ["extended", README + "\n" + EXTENDED, true],
    [
      "attacks",
      ATTACKS.map(([, html]) => `Before.\n\n${html}\n\nAfter [x](javascript:alert(1)).\n`).join(
        "\n",
      ),
      false,
    ],
  ])("mark only runs the sanitizer keeps as they are (%s)", async (_name, text, extended) => {
    const html = await rendered(text, extended);
    const trusted = runs(html).filter(([own]) => own);
    expect(trusted.length).toBeGreaterThan(0);
    for (const [, piece] of trusted) {
      const box = document.createElement("div");
      box.innerHTML = piece;
      const before = box.innerHTML;
      sanitizeChildren(box, extended);
      expect(box.innerHTML).toBe(before);
    }
  });

  it.each([
    [
      "prose, lists, tables, code",
      "# T\n\n*a* [b](https://x.y) ![c](c.png)\n\n- x\n\n| a |\n|---|\n| 1 |\n\n```ts\nx\n```\n",
      [true],
    ],
    ["a raw HTML block", "<div>x</div>\n", [false]],
    ["an inline tag", "a <b>b</b> c\n", [false]],
    ["a script link", "[x](javascript:alert(1))\n", [false]],
    ["a script link in references", "[x](&#106;avascript:alert(1))\n", [false]],
    ["an image of data", "![x](data:image/png;base64,AAAA)\n", [false]],
    ["a language the class rule drops", "```a{b}\nx\n```\n", [false]],
    ["a block before and after raw HTML", "a\n\n<hr>\n\nb\n", [true, false, true]],
    ["the blocks raw HTML wraps", "<details>\n\n- a\n\n</details>\n\nb\n", [false, true]],
    ["an element left open to the end", "<div>\n\na\n\nb\n", [false]],
  ])("judges %s", async (_name, text, expected) => {
    const found = runs(await rendered(text, false)).filter(([, piece]) => piece.trim() !== "");
    expect(found.map(([own]) => own)).toEqual(expected);
  });

  it.each([
    ["extended", "A claim[^1] and $x^2$.\n\n[^1]: The note.\n", [false]],
    ["alert", "> [!TIP]\n> A tip.\n", [true]],
    ["emoji", "Done :tada:\n", [true]],
  ])("judges the %s extras", async (_name, text, expected) => {
    const found = runs(await rendered(text, true)).filter(([, piece]) => piece.trim() !== "");
    expect(found.map(([own]) => own)).toEqual(expected);
  });
});

describe("a document with marks in the view", () => {
  it.each([
    ["standard", README, false, false],
    ["standard, progressive", README, false, true],
    ["extended", README + "\n" + EXTENDED, true, false],
    ["extended, progressive", README + "\n" + EXTENDED, true, true],
  ])("reads as it does judged whole (%s)", async (_name, text, extended, progressive) => {
    const html = await rendered(text, extended);
    expect(html).toContain(mark);
    expect(inView(html, extended, true, progressive)).toBe(
      inView(html, extended, false, progressive),
    );
  });

  it.each(ATTACKS)(
    "%s leaves nothing that acts, between trusted blocks",
    async (_name, attack, selector) => {
      const html = await rendered(`Before.\n\n${attack}\n\nAfter.\n`, false);
      const article = document.createElement("article");
      article.innerHTML = inView(html, false, true);
      expect(article.querySelector(selector)).toBeNull();
      expect(article.innerHTML).not.toMatch(/javascript:|onerror|onload|ontoggle|window\.__ran/i);
    },
  );

  it("keeps raw HTML left open from reaching into a trusted block", async () => {
    // The count of open elements comes back to none (a stray </span>), while
    // the link, closed by the </div>, stays open to the parser, which would
    // build it again around the next paragraph's text were they parsed together.
    const text =
      '<div><a href="javascript:window.__ran=1" onclick="window.__ran=2">x</span></div>\n\nNext paragraph.\n';
    const html = await rendered(text, false);
    const pieces = parsePieces(html, mark);
    const next = [...pieces.content.childNodes].find((n) => n.textContent === "Next paragraph.");
    expect(next && pieces.trusted.has(next)).toBe(true);
    expect((next as Element).querySelector("a")).toBeNull();
    const article = document.createElement("article");
    article.innerHTML = inView(html, false, true);
    expect(article.querySelector("[onclick], a[href^='javascript']")).toBeNull();
  });

  it("ignores marks a document writes itself: they are not the render's", async () => {
    const forged = newTrustMark();
    const html = await rendered(
      `a\n\n${forged}<img src=x onerror=window.__ran=1>${forged}\n\nb\n`,
      false,
    );
    const article = document.createElement("article");
    article.innerHTML = inView(html, false, true);
    expect(article.querySelector("[onerror]")).toBeNull();
    expect(article.querySelectorAll("img")).toHaveLength(1);
  });
});

describe("openAfter", () => {
  it.each([
    ["<details>", 0, 1],
    ["<details><summary>s</summary>", 0, 1],
    ["</details>", 1, 0],
    ["</div></div>", 1, 0],
    ['<img src="a>b"><br><hr/>', 0, 0],
    ["<div/>", 0, 0],
    ["<!-- <div> -->", 0, 0],
    ['<p title=">">', 0, 1],
    ["<script>if (a < b) document.write('<div>')</script>", 0, 0],
    ["<style>", 0, 1],
  ])("%j after %i open leaves %i", (html, open, after) => {
    expect(openAfter(html, open)).toBe(after);
  });
});
