// @vitest-environment node
// The speed-ups of renderMarkdown change nothing it renders: the same documents
// through an untouched renderer in a thread of its own, following the same
// reference rules, give the same HTML.
import type { Worker } from "node:worker_threads";
import { Lexer, Tokenizer } from "marked";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { untouchedMarkedWorker } from "../testing/untouchedMarked";
import { rewritePattern } from "./patternRewrites";
import { GuardedSearch } from "./lookbehindSearch";
import { anchoredAtStart, mayStartSetextHeading, renderMarkdown } from "./markdown";

const REFERENCE = `
const m = new marked.Marked({ gfm: true, breaks: false, silent: true }, reference.referenceRules);
const render = (t) => {
  const source = reference.protectSpaceLines(t);
  return source.restore(m.parse(source.text, { async: false }));
};
parentPort.on("message", (texts) => parentPort.postMessage(texts.map(render)));
`;

let reference: Worker;

beforeAll(() => {
  reference = untouchedMarkedWorker(REFERENCE);
});

afterAll(async () => {
  await reference.terminate();
});

function renderUntouched(texts: string[]): Promise<string[]> {
  return new Promise((resolve, reject) => {
    reference.once("message", resolve);
    reference.once("error", reject);
    reference.postMessage(texts);
  });
}

const FRAGMENTS = [
  "# Heading",
  "Heading\n===",
  "Text\n---",
  "---",
  "***",
  "* * *",
  "_ _ _",
  "=====",
  "-----",
  "  ===",
  "    ---",
  "   -- -",
  "- item",
  "  - nested",
  "    - deeper",
  "1. one",
  "1) paren",
  "+ plus",
  "- Item\n  ===",
  "> quote",
  "> Quote\n> ===",
  "> Quote\n---",
  "```js\ncode\n```",
  "~~~\nfence\n~~~",
  "    indented code",
  "| a | b |\n|---|:-:|\n| 1 | 2 |",
  "a | b\n-- | --",
  "<div>\nhtml\n</div>",
  "<!-- comment -->",
  "[ref]: https://example.com 'title'",
  "[ref]: https://example.com\n===",
  "see [ref] and [x][ref] and [nope]",
  "*em* **strong** ~~del~~ `code` ***both***",
  "https://example.com/a_b www.example.org a@b.co",
  "two trailing spaces  ",
  "lazy\ncontinuation",
  "- [ ] task",
  "- [x] done",
  "Para\u2028with a line separator",
  "tab\tseparated\t",
  "text <span>inline</span> &amp; &copy; &#35;",
  "\\# escaped \\* stars",
  "![img](a.png) [link](http://x.y 'title')",
  "[a [b [c [d] c] b] a](/u) [see https://x.y/z] name@1.2.3",
  "- [ ] loose task\n\n- [x] done",
  "[def]:\u00a0https://example.com",
  "- item\n\u00a0\n- next",
  "Setext\nover two lines\n---",
  "",
  "",
  " ",
];

/** A small deterministic generator, so a failure names its document. */
function documents(count: number): string[] {
  let seed = 20250504;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  return Array.from({ length: count }, () => {
    const parts = Array.from({ length: 3 + Math.floor(next() * 30) }, () => {
      const fragment = FRAGMENTS[Math.floor(next() * FRAGMENTS.length)]!;
      return fragment + (next() < 0.5 ? "\n" : "\n\n");
    });
    return parts.join("");
  });
}

describe("renderMarkdown", () => {
  it("runs the start-anchored rules as sticky matches", () => {
    const { block, inline } = Lexer.rules as unknown as Record<
      string,
      Record<string, Record<string, RegExp>>
    >;
    expect([
      block!["gfm"]!["hr"]!.sticky,
      block!["gfm"]!["lheading"]!.sticky,
      inline!["gfm"]!["text"]!.sticky,
    ]).toEqual([true, true, true]);
    // Rules that search rather than anchor stay as they are.
    expect(inline!["gfm"]!["blockSkip"]!.sticky).toBe(false);
  });

  it("leaves no rule that JavaScriptCore runs in its interpreter or tries at every position", () => {
    const tokenizer = new Tokenizer();
    new Lexer({ tokenizer });
    const { other, block, inline } = tokenizer.rules as unknown as Record<string, object>;
    const rules: RegExp[] = [];
    const collect = (value: unknown): void => {
      if (value instanceof RegExp) rules.push(value);
      else if (typeof value === "object" && value) Object.values(value).forEach(collect);
    };
    collect([other, block, inline, Lexer.rules]);
    // The rules made for an indent.
    for (const make of Object.values(other!)) {
      if (typeof make === "function") rules.push((make as (indent: number) => RegExp)(3));
    }
    const counted = rules.filter((r) => rewritePattern(r.source, r.flags) !== r.source);
    expect(counted.map((r) => r.source)).toEqual([]);
    expect(inline).toHaveProperty("blockSkip", expect.any(GuardedSearch));
    // Searches with a look-behind; the text rule is sticky, tried at one position only.
    const searches = rules.filter((r) => !r.sticky && !(r instanceof GuardedSearch));
    expect(searches.filter((r) => /\(\?<[!=]/.test(r.source))).toEqual([]);
  });

  it("renders generated documents exactly as the untouched renderer does", async () => {
    const docs = documents(400);
    const expected = await renderUntouched(docs);
    docs.forEach((doc, i) => expect(renderMarkdown(doc), JSON.stringify(doc)).toBe(expected[i]));
  });

  it("renders one long document exactly as the untouched renderer does", async () => {
    const doc = documents(300).join("\n");
    const [expected] = await renderUntouched([doc]);
    expect(renderMarkdown(doc)).toBe(expected);
  });
});

describe("anchoredAtStart", () => {
  it.each([
    ["^abc", true],
    ["^a|^b", true],
    ["^(a|b)c", true],
    ["^a|b", false],
    ["a^", false],
    ["^[|]x", true],
    ["^\\|x|^y", true],
    ["(^a)", false],
    ["", false],
  ])("%j → %s", (source, anchored) => {
    expect(anchoredAtStart(source)).toBe(anchored);
  });
});

describe("mayStartSetextHeading", () => {
  it.each([
    ["Title\n===\n", true],
    ["Title\nmore\n---", true],
    ["Title\n   ==  \n\nnext", true],
    ["Title\n\n===\n", false],
    ["Title\n \t\n---\n", false],
    ["just a paragraph\nof two lines\n", false],
    ["Title\n    ===\n", false],
    ["- item\n", false],
  ])("%j → %s", (src, may) => {
    expect(mayStartSetextHeading(src)).toBe(may);
  });
});
