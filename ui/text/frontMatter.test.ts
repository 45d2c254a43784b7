import { describe, expect, it } from "vitest";
import {
  FRONT_MATTER_DEPTH,
  frontMatterHtml,
  markdownSource,
  splitFrontMatter,
} from "./frontMatter";

/** The rows of the table `html` holds (its own, not its nested tables'), as lists of cell texts. */
function rows(html: string): string[][] {
  const box = document.createElement("div");
  box.innerHTML = html;
  const table = box.querySelector(":scope > table")!;
  return [...table.querySelectorAll(":scope > * > tr")].map((tr) =>
    [...tr.children].map((cell) => cell.textContent ?? ""),
  );
}

describe("splitFrontMatter", () => {
  it.each([
    ["a block between two rules", "---\ntitle: A\n---\n# Body\n", "title: A\n", "# Body\n"],
    ["after a byte-order mark", "\uFEFF---\ntitle: A\n---\nBody", "title: A\n", "Body"],
    [
      "with CRLF lines and spaces after the rules",
      "--- \r\na: 1\r\n---  \r\nBody",
      "a: 1\r\n",
      "Body",
    ],
    ["ending the text", "---\na: 1\n---", "a: 1\n", ""],
    ["empty", "---\n---\nBody", "", "Body"],
  ])("finds front matter %s", (_name, text, yaml, body) => {
    expect(splitFrontMatter(text)).toEqual({ yaml, body });
  });

  it.each([
    ["a rule that is not the first line", "\n---\na: 1\n---\n"],
    ["a first line with more than the rule", "--- a\nb: 1\n---\n"],
    ["no closing rule", "---\na: 1\n\nBody\n"],
    ["a longer rule", "----\na: 1\n----\n"],
  ])("finds none with %s", (_name, text) => {
    expect(splitFrontMatter(text)).toEqual({ yaml: null, body: text });
  });

  it("leaves a byte-order mark out of the text either way", () => {
    expect(splitFrontMatter("\uFEFF# Title\n")).toEqual({ yaml: null, body: "# Title\n" });
  });
});

describe("frontMatterHtml", () => {
  const parse = async () => {
    const { load, FAILSAFE_SCHEMA } = await import("js-yaml");
    return (yaml: string) => load(yaml, { schema: FAILSAFE_SCHEMA });
  };

  it("shows a mapping as a row of keys over a row of their values, as written", async () => {
    const html = frontMatterHtml("title: Guide\nversion: 1.10\ndraft: no\nempty:\n", await parse());
    expect(rows(html!)).toEqual([
      ["title", "version", "draft", "empty"],
      ["Guide", "1.10", "no", ""],
    ]);
  });

  it("shows lists and mappings inside it as tables of their own", async () => {
    const html = frontMatterHtml("tags: [a, b]\nauthor:\n  name: Ann\n", await parse());
    const box = document.createElement("div");
    box.innerHTML = html!;
    const [tags, author] = [...box.querySelectorAll(":scope > table > tbody > tr > td")];
    expect(rows(tags!.innerHTML)).toEqual([["a", "b"]]);
    expect(rows(author!.innerHTML)).toEqual([["name"], ["Ann"]]);
  });

  it("escapes keys and values", async () => {
    const html = frontMatterHtml(
      '"<b>k</b>": "<img src=x onerror=alert(1)> & more"\n',
      await parse(),
    );
    expect(html).toContain("<th>&lt;b&gt;k&lt;/b&gt;</th>");
    expect(html).toContain("<td>&lt;img src=x onerror=alert(1)&gt; &amp; more</td>");
  });

  it.each([
    ["YAML that is no mapping (a heading between rules)", "# Title\n"],
    ["a list", "- a\n- b\n"],
    ["a scalar", "Just a line\n"],
    ["nothing", ""],
  ])("answers null for %s: it is Markdown", async (_name, yaml) => {
    expect(frontMatterHtml(yaml, await parse())).toBeNull();
  });

  it.each([
    ["text that is not YAML", "title: [open\n  more: <b>x</b>\n"],
    [
      "aliases that would multiply",
      "a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n" +
        "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n",
    ],
    [
      "nesting deeper than the tables go",
      "a: " + "[".repeat(FRONT_MATTER_DEPTH + 2) + "]".repeat(FRONT_MATTER_DEPTH + 2) + "\n",
    ],
  ])("shows %s as its escaped source", async (_name, yaml) => {
    const html = frontMatterHtml(yaml, await parse());
    const box = document.createElement("div");
    box.innerHTML = html!;
    expect(box.querySelector("pre > code.language-yaml")?.textContent).toBe(yaml);
    expect(box.querySelector("table, b")).toBeNull();
  });
});

describe("markdownSource", () => {
  it("hands the renderer the text after the front matter and its table apart", async () => {
    const source = await markdownSource("\uFEFF---\ntitle: A\n---\n# Body\n");
    expect(source.body).toBe("# Body\n");
    expect(rows(source.head)).toEqual([["title"], ["A"]]);
  });

  it("hands over the whole text, mark left out, where the block is Markdown", async () => {
    expect(await markdownSource("\uFEFF---\n# Title\n---\n")).toEqual({
      head: "",
      body: "---\n# Title\n---\n",
    });
  });
});
