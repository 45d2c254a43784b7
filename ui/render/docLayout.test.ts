// A rendered document described as runs of its top-level blocks: the text of
// each run as the page reads it once laid out, runs that never end inside an
// element left open, and where each heading and named place is.
import { describe, expect, it } from "vitest";
import { shownText } from "../document/article/shownText";
import { markdownBlocks } from "../text/markdown";
import { describeBlocks, type HtmlDocument } from "./document";

/** `md`'s top-level blocks described in runs of about `chunk` characters of HTML. */
function described(md: string, chunk: number): HtmlDocument {
  return describeBlocks(markdownBlocks(md).render(), { chunk });
}

/** The HTML of each run of `doc`. */
function runsOf(doc: HtmlDocument): string[] {
  const ends = doc.layout!.ends;
  return ends.map((end, i) => doc.html.slice(i === 0 ? 0 : ends[i - 1], end));
}

const MIXED = [
  "# Title\n\nA paragraph with *emphasis*, `code` and a [link](#install).",
  "## Install\n\n- one\n- two\n  - nested",
  "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |",
  "```js\nlet a = 1;\nlet b = 2;\n```",
  '> quoted\n> lines\n\n<a name="here"></a>Anchor text',
  '<div id="box">\n\nInside a box.\n\n## Inside heading\n\nStill inside.\n\n</div>',
  "## Install\n\nLine one  \nline two after a break.\n\nLast words.",
].join("\n\n");

describe("a rendered document's runs of blocks", () => {
  it.each([1, 200, 100_000])(
    "reads each run's text as the page does laid out (runs of %i)",
    (chunk) => {
      const doc = described(MIXED, chunk);
      const layout = doc.layout!;
      const runs = runsOf(doc);
      expect(runs.join("")).toBe(doc.html);
      expect(layout.textEnds).toHaveLength(runs.length);
      runs.forEach((html, i) => {
        const el = document.createElement("div");
        el.innerHTML = html;
        const start = i === 0 ? 0 : layout.textEnds[i - 1]! + 1;
        expect(layout.text.slice(start, layout.textEnds[i])).toBe(shownText(el, true).text);
      });
      // A line feed between two runs, none after the last.
      expect(layout.text.length).toBe(layout.textEnds.at(-1));
    },
  );

  it("ends a run only where no element of the document's own HTML is open", () => {
    const doc = described(MIXED, 1);
    const runs = runsOf(doc);
    // Every block its own run, but the raw div holds its blocks in one.
    expect(runs.length).toBeGreaterThan(5);
    const box = runs.filter((html) => html.includes('<div id="box">'));
    expect(box).toHaveLength(1);
    expect(box[0]).toContain("Still inside.");
    expect(box[0]).toContain("</div>");
    expect(doc.layout!.unclosed).toBeUndefined();
    // A div never closed: the last run runs on to the end, and says so.
    const open = described("Before.\n\n<div>\n\nInside.\n\nMore.", 1);
    expect(open.layout!.unclosed).toBe(true);
    expect(runsOf(open).at(-1)).toContain("<div>");
    expect(runsOf(open).at(-1)).toContain("More.");
  });

  it("says which run holds each heading and each named place", () => {
    const doc = described(MIXED, 1);
    const layout = doc.layout!;
    const runs = runsOf(doc);
    expect(layout.headingChunks).toHaveLength(doc.outline.length);
    doc.outline.forEach((heading, i) => {
      expect(runs[layout.headingChunks[i]!]).toContain(heading.text);
    });
    // The slugs of repeated headings are numbered, one of the HTML's own is kept.
    expect(doc.outline.map((h) => h.id)).toEqual([
      "title",
      "install",
      "inside-heading",
      "install-1",
    ]);
    const anchors = new Map(layout.anchors);
    expect(runs[anchors.get("here")!]).toContain('name="here"');
    expect(runs[anchors.get("box")!]).toContain('id="box"');
  });

  it("counts what each run holds for its height's estimate", () => {
    const doc = described(MIXED, 1);
    const { sizes } = doc.layout!;
    const runs = runsOf(doc);
    const of = (needle: string) => sizes[runs.findIndex((html) => html.includes(needle))]!;
    expect(of("let a = 1;").lines).toBe(2);
    expect(of("<table>").rows).toBe(3);
    expect(of("<h1").headings).toBe(1);
    expect(of("<ul>").blocks).toBeGreaterThanOrEqual(3);
    // The paragraph's characters (and the line feed after it).
    const prose = "A paragraph with emphasis, code and a link.".length;
    expect(of("A paragraph").prose - prose).toBeOneOf([0, 1]);
  });
});
