import { ChangeSet, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { NO_EXTRAS } from "../../text/extras/detect";
import { extensionsFor } from "../../text/extras/extended";
import { frontMatterHtml, splitFrontMatter } from "../../text/frontMatter";
import { markedWith, renderMarkdown } from "../../text/markdown";
import { blockRenderer } from "./blockRenderer";
import { PreviewDocument, type BlockRenderer, type PreviewUpdate } from "./previewDocument";
import { random, randomChange } from "../../testing/randomEdits";

import README from "../../../README.md?raw";
import NOTES from "./__fixtures__/notes.md.txt?raw";

/** The preview as the page holds it: each block's HTML and line, updated as told. */
class Page {
  html: string[] = [];
  lines: number[] = [];

  apply(update: PreviewUpdate): void {
    for (let k = update.from + update.remove; k < this.lines.length; k++)
      this.lines[k]! += update.shift;
    this.html.splice(update.from, update.remove, ...update.blocks.map((b) => b.html));
    this.lines.splice(update.from, update.remove, ...update.blocks.map((b) => b.line));
  }
}

/** The line each block of `text` starts on, as a whole render's tokens give them. */
function blockLines(text: string): number[] {
  const lines: number[] = [];
  let line = 1;
  for (const token of markedWith().lexer(text)) {
    lines.push(line);
    line += (token.raw.match(/\n/g) ?? []).length;
  }
  return lines;
}

describe("PreviewDocument", () => {
  it.each([
    ["notes", 1, NOTES],
    ["notes", 2, NOTES],
    ["notes", 3, NOTES],
    ["the README", 4, README],
    ["the README", 5, README],
  ])("after each random edit of %s (seed %d), equals a whole render", (_name, seed, text) => {
    const r = random(seed);
    const preview = new PreviewDocument(blockRenderer(markedWith()));
    const page = new Page();
    page.apply(preview.open(text));
    let doc = Text.of(text.split("\n"));
    for (let step = 0; step < 120; step++) {
      const changes = randomChange(doc, r);
      doc = changes.apply(doc);
      page.apply(preview.edit(changes));
      const now = doc.toString();
      const context = `step ${step}`;
      expect(page.html.join(""), context).toBe(renderMarkdown(now));
      expect(page.lines, context).toEqual(blockLines(now));
    }
  });

  it("with the extended renderer's extras, after each random edit, equals a whole render", async () => {
    const use = { ...NO_EXTRAS, alerts: true, emoji: true, math: true, mermaid: true };
    const marked = markedWith(...(await extensionsFor(use)));
    const text =
      NOTES +
      "\n> [!NOTE]\n> An alert with :tada: and $x^2$.\n\n$$\na + b\n$$\n\n" +
      "```mermaid\ngraph TD; A-->B\n```\n";
    const r = random(9);
    const preview = new PreviewDocument(blockRenderer(marked));
    const page = new Page();
    page.apply(preview.open(text));
    let doc = Text.of(text.split("\n"));
    for (let step = 0; step < 120; step++) {
      const changes = randomChange(doc, r, [
        "> [!TIP]\n",
        ":smile:",
        "$y$",
        "$$\n",
        "```mermaid\n",
      ]);
      doc = changes.apply(doc);
      page.apply(preview.edit(changes));
      expect(page.html.join(""), `step ${step}`).toBe(
        marked.parse(doc.toString(), { async: false }),
      );
    }
  });

  /** A renderer that counts what it renders. */
  function counting(): { renderer: BlockRenderer; rendered: string[] } {
    const inner = blockRenderer(markedWith());
    const rendered: string[] = [];
    return {
      rendered,
      renderer: {
        lex: inner.lex,
        render: (token) => {
          rendered.push(token.raw);
          return inner.render(token);
        },
      },
    };
  }

  it("renders only the paragraph a keystroke changes, however long the document", () => {
    const text = Array.from({ length: 2000 }, (_, i) => `Paragraph ${i} of the text.\n`).join("\n");
    const { renderer, rendered } = counting();
    const preview = new PreviewDocument(renderer);
    preview.open(text);
    rendered.length = 0;
    const at = text.indexOf("Paragraph 1000") + "Paragraph".length;
    const update = preview.edit(ChangeSet.of({ from: at, insert: "s" }, text.length));
    // Its neighbours are lexed again, but come out as they were: only it is rendered.
    expect(rendered).toEqual(["Paragraphs 1000 of the text."]);
    expect(update.remove).toBe(1);
    expect(update.shift).toBe(0);
  });

  it("takes in everything a fence opened before the end takes in, and gives it back when closed", () => {
    const text = "# Title\n\nOne.\n\nTwo.\n\nThree.\n";
    const preview = new PreviewDocument(blockRenderer(markedWith()));
    const page = new Page();
    page.apply(preview.open(text));
    const opened = ChangeSet.of({ from: text.indexOf("One"), insert: "```\n" }, text.length);
    page.apply(preview.edit(opened));
    const fenced = opened.apply(Text.of(text.split("\n"))).toString();
    expect(page.html.join("")).toBe(renderMarkdown(fenced));
    expect(page.html.join("")).toContain("Three.");
    const closed = ChangeSet.of({ from: fenced.indexOf("Two"), insert: "```\n" }, fenced.length);
    page.apply(preview.edit(closed));
    expect(page.html.join("")).toBe(
      renderMarkdown(closed.apply(Text.of(fenced.split("\n"))).toString()),
    );
  });

  it.each([
    ["a list", "- item\n\nafter the list\n"],
    ["indented code", "    code\n\nafter the code\n"],
  ])("lets %s take in a paragraph past a blank line once it is indented", (_name, text) => {
    const preview = new PreviewDocument(blockRenderer(markedWith()));
    const page = new Page();
    page.apply(preview.open(text));
    const at = text.indexOf("after");
    page.apply(preview.edit(ChangeSet.of({ from: at, insert: "    " }, text.length)));
    const now = text.slice(0, at) + "    " + text.slice(at);
    expect(page.html.join("")).toBe(renderMarkdown(now));
  });

  it("shows front matter as the rendered view does, however the edits go", async () => {
    const { load, FAILSAFE_SCHEMA } = await import("js-yaml");
    const frontMatter = (text: string) => {
      const split = splitFrontMatter(text);
      if (split.yaml === null) return null;
      const html = frontMatterHtml(split.yaml, (y) => load(y, { schema: FAILSAFE_SCHEMA }));
      return html === null ? null : { length: text.length - split.body.length, html };
    };
    /** What the rendered view shows of `text`. */
    const whole = (text: string) => {
      const split = splitFrontMatter(text);
      const head = split.yaml === null ? null : frontMatter(text);
      return head ? head.html + renderMarkdown(split.body) : renderMarkdown(text);
    };
    const preview = new PreviewDocument(blockRenderer(markedWith()), frontMatter);
    const page = new Page();
    let doc = Text.of("Intro.\n\n---\n\nMore.\n".split("\n"));
    page.apply(preview.open(doc));
    const edits: [string, (text: string) => { from: number; to?: number; insert: string }][] = [
      ["a block that opens front matter", () => ({ from: 0, insert: "---\ntitle: Notes\n" })],
      ["an edit of the body", (t) => ({ from: t.indexOf("More"), insert: "Much " })],
      [
        "an edit of the front matter",
        (t) => ({ from: t.indexOf("Notes"), to: t.indexOf("Notes") + 5, insert: "Log" }),
      ],
      [
        "its closing line gone",
        (t) => ({ from: t.indexOf("---", 3), to: t.indexOf("---", 3) + 4, insert: "" }),
      ],
    ];
    for (const [name, edit] of edits) {
      const changes = ChangeSet.of(edit(doc.toString()), doc.length);
      doc = changes.apply(doc);
      page.apply(preview.edit(changes));
      expect(page.html.join(""), name).toBe(whole(doc.toString()));
    }
    expect(page.html.join("")).not.toContain("<table");
  });

  it("renders the whole document again when a link definition changes", () => {
    const text = "See [site].\n\nMore text.\n\n[site]: https://a.example\n";
    const { renderer, rendered } = counting();
    const preview = new PreviewDocument(renderer);
    const page = new Page();
    page.apply(preview.open(text));
    rendered.length = 0;
    const at = text.indexOf("a.example");
    const changes = ChangeSet.of({ from: at, to: at + 1, insert: "b" }, text.length);
    page.apply(preview.edit(changes));
    expect(rendered).toContain("See [site].");
    expect(page.html.join("")).toContain('href="https://b.example"');
  });
});
