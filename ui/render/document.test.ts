import { describe, expect, it } from "vitest";
import { renderMarkdown } from "../text/markdown";
import { countText, describeHtml } from "./document";

const README = `# Ivrel

A reader for *Markdown* — fast, [light](https://example.com/light) and ![badge](https://img.example/b.svg) honest.

## Install

Run \`make install\`, see [the guide](docs/guide.md#second "Guide") & [top](#ivrel).

## Install

<h2 id="x">Raw <em>HTML</em> heading</h2>

<!-- <h2>commented out</h2> <a href="hidden.md">x</a> -->

### What's new? (v0.2 → v0.3)

<picture><source media="(prefers-color-scheme: dark)" srcset="img/dark.png 1x, img/dark@2x.png 2x"><img src="img/light.png" alt="logo"></picture>

<script>document.write("<h1>not a heading</h1>")</script>

| a | b |
|---|---|
| 1 | [cell link](c.md) |

\`\`\`html
<h2>code, not a heading</h2>
\`\`\`
`;

describe("describeHtml", () => {
  const html = renderMarkdown(README);
  const doc = describeHtml(html);

  it("keeps the renderer's HTML exactly", () => {
    expect(doc.kind).toBe("html");
    expect(doc.html).toBe(html);
  });

  it("lists the headings a browser finds, with code-hosting slugs, repeats numbered", () => {
    expect(doc.outline).toEqual([
      { level: 1, text: "Ivrel", id: "ivrel" },
      { level: 2, text: "Install", id: "install" },
      { level: 2, text: "Install", id: "install-1" },
      { level: 2, text: "Raw HTML heading", id: "x" },
      { level: 3, text: "What's new? (v0.2 → v0.3)", id: "whats-new-v02--v03" },
    ]);
    // The same headings as a browser's parse of the HTML.
    const dom = document.createElement("div");
    dom.innerHTML = html.replace(/<script>[\s\S]*?<\/script>/, "");
    expect(doc.outline.map((h) => h.text)).toEqual(
      [...dom.querySelectorAll("h1, h2, h3, h4, h5, h6")].map((h) =>
        (h.textContent ?? "").replace(/\s+/g, " ").trim(),
      ),
    );
  });

  it("lists link and image addresses in document order, entities decoded", () => {
    expect(doc.links).toEqual([
      "https://example.com/light",
      "docs/guide.md#second",
      "#ivrel",
      "c.md",
    ]);
    expect(doc.images).toEqual([
      "https://img.example/b.svg",
      "img/dark.png",
      "img/dark@2x.png",
      "img/light.png",
    ]);
    expect(
      describeHtml("<a href=\"a?x=1&amp;y=2\">q</a><img src='b c.png'><img src=d.png>").links,
    ).toEqual(["a?x=1&y=2"]);
    expect(describeHtml("<img src='b c.png'><img src=d.png><img alt=x>").images).toEqual([
      "b c.png",
      "d.png",
    ]);
    expect(
      describeHtml('<source srcset="data:image/png;base64,AA,BB 1x,e.png 2x">').images,
    ).toEqual(["data:image/png;base64,AA,BB", "e.png"]);
  });

  it("counts what a reader sees, words across inline tags once", () => {
    const dom = document.createElement("div");
    dom.innerHTML = html.replace(/<script>[\s\S]*?<\/script>/, "").replace(/<!--[\s\S]*?-->/, "");
    const characters = countText(dom.textContent ?? "").characters;
    // A browser's text of the same HTML, blocks apart, for the words.
    for (const block of dom.querySelectorAll("p, h1, h2, h3, li, td, th, pre, tr"))
      block.append(" ");
    expect(doc.counts).toEqual({ words: countText(dom.textContent ?? "").words, characters });
    expect(describeHtml("<p>wo<em>rd</em> two</p><p>three</p>").counts).toEqual({
      words: 3,
      characters: 13,
    });
    expect(describeHtml("<p>a &amp; b &lt;c&gt;</p>").counts).toEqual({ words: 4, characters: 9 });
  });

  it("reads a lone '<' and an unclosed comment as a browser would", () => {
    expect(describeHtml("<p>1 < 2</p><h2>a</h2><!-- open <h2>b</h2>").outline).toEqual([
      { level: 2, text: "a", id: "a" },
    ]);
    expect(describeHtml("<p>1 < 2</p>").counts.words).toBe(3);
  });
});

describe("countText", () => {
  it.each([
    ["", 0, 0],
    ["one", 1, 3],
    ["  two words\n", 2, 12],
    ["tab\tand\u00a0nbsp", 3, 12],
    ["emoji 🎉 counts once", 4, 19],
    ["日本語", 1, 3],
  ])("%j has %i words and %i characters", (text, words, characters) => {
    expect(countText(text)).toEqual({ words, characters });
  });
});
