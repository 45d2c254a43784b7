import { describe, expect, it } from "vitest";
import { renderMarkdown, renderMarkdownOrThrow } from "./markdown";

function fragment(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host;
}

describe("renderMarkdown", () => {
  it("keeps a single line break soft and makes two trailing spaces a hard break", () => {
    expect(renderMarkdown("one\ntwo\n")).toBe("<p>one\ntwo</p>\n");
    expect(renderMarkdown("one  \ntwo\n")).toBe("<p>one<br>two</p>\n");
  });

  it("passes raw HTML through untouched", () => {
    expect(renderMarkdown('<div class="note">\n<b>hi</b>\n</div>\n')).toBe(
      '<div class="note">\n<b>hi</b>\n</div>\n',
    );
    expect(renderMarkdown("a <kbd>Ctrl</kbd> b\n")).toBe("<p>a <kbd>Ctrl</kbd> b</p>\n");
  });

  it("gives headings no generated ids", () => {
    expect(renderMarkdown("# Title\n\n## Sub title\n")).toBe(
      "<h1>Title</h1>\n<h2>Sub title</h2>\n",
    );
  });

  it("renders task lists as disabled checkboxes", () => {
    const list = fragment(renderMarkdown("- [x] done\n- [ ] open\n"));
    const boxes = [...list.querySelectorAll("li > input[type=checkbox]")] as HTMLInputElement[];
    expect(boxes.map((b) => [b.checked, b.disabled])).toEqual([
      [true, true],
      [false, true],
    ]);
    expect(list.textContent?.replace(/\s+/g, " ").trim()).toBe("done open");
  });

  it("renders tables with alignment", () => {
    const table = fragment(renderMarkdown("| a | b |\n|:--|--:|\n| 1 | 2 |\n"));
    expect(
      [...table.querySelectorAll("th")].map((c) => [c.textContent, c.getAttribute("align")]),
    ).toEqual([
      ["a", "left"],
      ["b", "right"],
    ]);
    expect([...table.querySelectorAll("tbody td")].map((c) => c.textContent)).toEqual(["1", "2"]);
  });

  it("renders strikethrough and autolinks", () => {
    expect(renderMarkdown("~~gone~~ and ~one~\n")).toBe(
      "<p><del>gone</del> and <del>one</del></p>\n",
    );
    expect(renderMarkdown("see https://example.com/x and www.example.org\n")).toBe(
      '<p>see <a href="https://example.com/x">https://example.com/x</a> and ' +
        '<a href="http://www.example.org">www.example.org</a></p>\n',
    );
    expect(renderMarkdown("mail me@example.com\n")).toBe(
      '<p>mail <a href="mailto:me@example.com">me@example.com</a></p>\n',
    );
  });

  it("reads a leading byte-order mark as no text", () => {
    expect(renderMarkdown("\uFEFF# Title\n")).toBe("<h1>Title</h1>\n");
    expect(renderMarkdownOrThrow("\uFEFF- a\n")).toBe("<ul>\n<li>a</li>\n</ul>\n");
    // Only the leading one: inside the text it is a character like any other.
    expect(renderMarkdown("a\uFEFFb\n")).toBe("<p>a\uFEFFb</p>\n");
  });

  it("renders the empty text as nothing", () => {
    expect(renderMarkdown("")).toBe("");
  });

  it("prints a renderer failure quietly, while the strict twin throws it", () => {
    const deep = "> ".repeat(50_000) + "x\n";
    expect(renderMarkdown(deep)).toMatch(/^<p>An error occurred:<\/p><pre>/);
    expect(() => renderMarkdownOrThrow(deep)).toThrow(RangeError);
    // Overflowing the stack twice takes seconds on a busy machine.
  }, 30_000);

  it("gives the strict twin the same output wherever nothing fails", () => {
    const text = "# T\n\n| a |\n|---|\n| 1 |\n\n- [ ] x\n\n<div>raw</div>\n\nline\nbreak  \nhere\n";
    expect(renderMarkdownOrThrow(text)).toBe(renderMarkdown(text));
  });
});
