// The configured renderer against cmark-gfm, the renderer of the code-hosting
// sites, where marked alone renders otherwise: each case is rendered by both
// and compared after both are read back as the page would.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { renderExtended } from "./extras/extended";
import { renderMarkdown } from "./markdown";
import { protectSpaceLines } from "./referenceRules";

const BLOCKS = new Set(
  "blockquote dd div dl dt h1 h2 h3 h4 h5 h6 hr li ol p pre section table tbody td th thead tr ul".split(
    " ",
  ),
);

/**
 * `html` as a page reads it, written out canonically: attributes sorted, runs
 * of ASCII white space as one space, none at the edges of blocks.
 */
function canonical(html: string): string {
  const box = document.createElement("div");
  box.innerHTML = html;
  const out: string[] = [];
  const walk = (node: Node, pre: boolean): void => {
    for (const child of node.childNodes) {
      if (child instanceof Text) {
        out.push(pre ? child.data : child.data.replace(/[ \t\r\n]+/g, " "));
      } else if (child instanceof Element) {
        const name = child.localName;
        const attrs = [...child.attributes].map((a) => ` ${a.name}="${a.value}"`).sort();
        const edge = BLOCKS.has(name) ? "\n" : "";
        out.push(`${edge}<${name}${attrs.join("")}>`);
        walk(child, pre || name === "pre");
        out.push(`</${name}>${edge}`);
      }
    }
  };
  walk(box, false);
  return out
    .join("")
    .replace(/ *\n[ \n]*/g, "\n")
    .replace(/(<(?:p|li|h\d|td|th)(?: [^>]*)?>) +| +(?=<\/(?:p|li|h\d|td|th)>)/g, "$1")
    .trim();
}

/** cmark-gfm's HTML of `text`, with the extensions the sites turn on and raw HTML kept. */
function cmarkGfm(text: string): string {
  const extensions = ["autolink", "table", "strikethrough", "tasklist", "footnotes"];
  const args = ["--unsafe", ...extensions.flatMap((e) => ["-e", e])];
  return execFileSync("cmark-gfm", args, { input: text, encoding: "utf8" });
}

describe("the configured renderer, where marked alone parts from cmark-gfm", () => {
  it.each([
    ["a version after an @ is no e-mail address", "use name@1.2.3 or x@y.c1, mail a@b.co\n"],
    ["an e-mail address ending in a letter is one", "x@1.2.3a and [a@b.co]\n"],
    ["no web address links inside square brackets", "[see https://x.y/z] and https://x.y/w\n"],
    ["brackets stay open through emphasis", "*[a https://x.y* then www.x.org\n"],
    ["brackets that closed let the address link", "[a] https://x.y [b][www.x.org] www.z.org\n"],
    ["link text nests brackets deeper", "[a [b [c [d] c] b] a](/u) ![a [b [c [d]]]](/i.png)\n"],
    ["a line of no-break spaces goes on with a list item", "- a\n\u00a0\n- b\n"],
    ["and keeps a tight item's paragraph together", "- a\n  b\n\u00a0\u00a0\n  c\n"],
    [
      "a no-break space before a definition's address ends no definitions",
      "[x] [y]\n\n[x]:\u00a0https://x.y/1\n[y]: https://x.y/2\n",
    ],
    [
      "raw HTML blocks keep the line between them",
      "<img src=x>\n\n<img src=y>\n\n<!-- c -->\n\n<b>z</b>\n",
    ],
    ["a loose task item's checkbox stands before its paragraph", "- [ ] a\n\n  more\n- [x] b\n"],
  ])("%s", (_name, text) => {
    const expected = canonical(cmarkGfm(text));
    expect(canonical(renderMarkdown(text))).toBe(expected);
  });

  it("writes a footnote in a list item as paragraphs, as any other footnote", async () => {
    const text = "- a\n- b[^n]\n  [^n]: inside\n\nc[^m]\n\n[^m]: outside\n";
    const box = document.createElement("div");
    box.innerHTML = (await renderExtended(text)).html;
    const reference = document.createElement("div");
    reference.innerHTML = cmarkGfm(text);
    const notes = (b: HTMLElement) =>
      [...b.querySelectorAll("section.footnotes li")].map((li) =>
        [...li.children].map((c) => c.localName + ":" + (c.textContent ?? "").trim()),
      );
    expect(notes(box)).toEqual(notes(reference));
    expect(notes(box)).toEqual([["p:inside ↩"], ["p:outside ↩"]]);
  });
});

describe("protectSpaceLines", () => {
  it("gives the renderer's output back its own white space", () => {
    const text = "a\n\u00a0\u3000\n \u2007\t\nb \u00a0 c\n";
    const source = protectSpaceLines(text);
    // Only whole lines of white space are held: inside a line the character is text already.
    expect(source.text).not.toContain("\u00a0\u3000");
    expect(source.text).toContain("b \u00a0 c");
    expect(source.restore(source.text)).toBe(text);
  });

  it("leaves a text alone that holds the stand-ins itself", () => {
    const text = "a\n\u00a0\n\ufdd0\n";
    const source = protectSpaceLines(text);
    expect(source.text).toBe(text);
    expect(source.restore("<p>\ufdd0</p>")).toBe("<p>\ufdd0</p>");
  });
});
