// Heading ids by the code-hosting sites' rule: the heading's text lower-cased,
// every character but letters, digits, "_", "-" and spaces left out, and each
// space a "-"; a repeat gets "-1", "-2" after it. The outline, the view and
// an export all give the same ids.
import { describe, expect, it } from "vitest";
import { renderMarkdown } from "../text/markdown";
import { describeHtml } from "./document";
import { prepareForExport, viewPreparer } from "./prepare";
import { NAMED_PREFIX } from "./sanitize";

function ids(markdown: string): { outline: string[]; view: string[]; exported: string[] } {
  const html = renderMarkdown(markdown);
  const box = document.createElement("div");
  box.innerHTML = html;
  viewPreparer()(box);
  const exported = document.createElement("div");
  exported.innerHTML = prepareForExport(html);
  const all = (root: Element) =>
    [...root.querySelectorAll("h1, h2, h3, h4, h5, h6")].map((h) => h.id);
  return {
    outline: describeHtml(html).outline.map((h) => h.id),
    view: all(box).map((id) => id.slice(NAMED_PREFIX.length)),
    exported: all(exported),
  };
}

describe("heading ids", () => {
  it.each([
    // Runs of spaces stay runs of "-".
    ["## Version 0.3  (2012)", "version-03--2012"],
    ["## a  -  b", "a-----b"],
    // The GFM spec's ATX headings.
    ["# foo", "foo"],
    ["###### foo", "foo"],
    ["# foo *bar* \\*baz\\*", "foo-bar-baz"],
    ["#                  foo                     ", "foo"],
    [" ### foo", "foo"],
    ["## foo ##", "foo"],
    ["# foo ##################################", "foo"],
    ["### foo ###     ", "foo"],
    ["### foo ### b", "foo--b"],
    ["# foo#", "foo"],
    ["### foo \\###", "foo-"],
    ["## foo #\\##", "foo-"],
    ["# foo \\#", "foo-"],
    // The GFM spec's setext headings: a line break inside is no space.
    ["Foo *bar*\n=========", "foo-bar"],
    ["Foo *bar\nbaz*\n====", "foo-barbaz"],
    ["  Foo *bar\nbaz*\t\n====", "foo-barbaz"],
    // Letters of any script stay; symbols and emoji go, their spaces stay.
    ["## Ünïcödé Ω", "ünïcödé-ω"],
    ["## 🚀 Features", "-features"],
    ["## C++ & C#", "c--c"],
    ["## foo_bar-baz `code`", "foo_bar-baz-code"],
  ])("%j → %s", (markdown, id) => {
    expect(ids(markdown)).toEqual({ outline: [id], view: [id], exported: [id] });
  });

  it("numbers repeats, counting headings with ids of their own", () => {
    const text = '## Install\n\n<h2 id="own">Install</h2>\n\n## Install\n';
    expect(ids(text)).toEqual({
      outline: ["install", "own", "install-2"],
      view: ["install", "own", "install-2"],
      exported: ["install", "own", "install-2"],
    });
  });
});
