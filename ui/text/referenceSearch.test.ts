// @vitest-environment node
import { Lexer } from "marked";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderMarkdown } from "./markdown";
import { ReferenceSearch } from "./referenceSearch";

const search = (Lexer.rules.inline as unknown as Record<string, Record<string, RegExp>>)["gfm"]![
  "reflinkSearch"
]!;

/** The runs of text the reference-link search was asked to read while `text` rendered. */
function searched(text: string): string[] {
  const runs: string[] = [];
  const replace = RegExp.prototype[Symbol.replace];
  vi.spyOn(RegExp.prototype, Symbol.replace).mockImplementation(function (
    this: RegExp,
    text: string,
    replacer: (substring: string, ...args: unknown[]) => string,
  ) {
    if (this === search) runs.push(text);
    return replace.call(this, text, replacer);
  });
  renderMarkdown(text);
  return runs;
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("ReferenceSearch", () => {
  it("is the renderer's rule", () => {
    expect(search).toBeInstanceOf(ReferenceSearch);
  });

  it("reads no run of a document that defines no link", () => {
    expect(searched("*a* [b] and **[c][d]**\n\n- *e* [f]\n")).toEqual([]);
  });

  it("reads the runs of a document that defines one, wherever the definition stands", () => {
    expect(searched("*a* [b]\n\n[b]: /u\n")).toEqual(["*a* [b]"]);
    expect(renderMarkdown("*a [b*][b]\n\n[b]: /u\n")).toBe('<p>*a <a href="/u">b*</a></p>\n');
  });

  it("searches as the rule it was made from outside a render", () => {
    expect("[a] ![b][c] [d](e)".replace(search, "<$&>")).toBe("<[a]> <![b][c]> [d](e)");
  });
});
