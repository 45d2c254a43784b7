// @vitest-environment node
// The rewritten inline rules match exactly what the renderer's own rules match.
// The untouched rules (with the reference rules the renderer follows) come
// from the renderer loaded in a thread of its own, which the rewrites never reach.
import { Lexer } from "marked";
import { beforeAll, describe, expect, it } from "vitest";
import { untouchedMarkedWorker } from "../testing/untouchedMarked";
import { rewritePattern } from "./patternRewrites";
import { ADDRESS_STARTS, TextRunRule } from "./markdown";

type Rules = Record<string, RegExp>;
const patched = Lexer.rules.inline as unknown as Record<string, Rules>;
let untouched: Record<string, Rules>;

const UNTOUCHED_RULES = `
const out = {};
for (const [name, table] of Object.entries(marked.Lexer.rules.inline)) {
  out[name] = {};
  for (const [key, rule] of Object.entries(table)) {
    if (rule instanceof RegExp) out[name][key] = { source: rule.source, flags: rule.flags };
  }
}
parentPort.postMessage(out);
`;

beforeAll(async () => {
  const worker = untouchedMarkedWorker(UNTOUCHED_RULES);
  const rules: Record<
    string,
    Record<string, { source: string; flags: string }>
  > = await new Promise((resolve, reject) => {
    worker.once("message", resolve);
    worker.once("error", reject);
  });
  untouched = Object.fromEntries(
    Object.entries(rules).map(([name, table]) => [
      name,
      Object.fromEntries(
        Object.entries(table).map(([key, r]) => [key, new RegExp(r.source, r.flags)]),
      ),
    ]),
  );
  await worker.terminate();
});

/** A small deterministic generator, so a failure names its input. */
function generator(seed: number) {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

// Pieces that the rules treat specially, alone and in the forms that make links,
// code spans, escapes, titles and bare addresses.
const PIECES = [
  "[",
  "]",
  "(",
  ")",
  "\\",
  "`",
  "``",
  "<",
  ">",
  '"',
  "'",
  " ",
  "  ",
  "\n",
  "\n\n",
  "\t",
  "a",
  "b",
  "x",
  "!",
  ":",
  "/",
  ".",
  "@",
  "_",
  "*",
  "~",
  "-",
  "\u0001",
  "é",
  "](",
  "](<",
  "[x]",
  "[[a]]",
  "`c`",
  "\\]",
  "\\(",
  "\\)",
  "\\`",
  ' "t"',
  " 'u'",
  " (v)",
  "http://",
  "HTTPS://",
  "ftp://",
  "www.",
  "xwww.",
  "ahttp://",
  "mailto:",
  "a@b.co",
  "(www.",
];

function inputs(count: number, seed: number): string[] {
  const next = generator(seed);
  const out: string[] = [];
  for (let i = 0; i < count; i++) {
    const length = Math.floor(next() * 14);
    let s = next() < 0.5 ? "[" : next() < 0.5 ? "![" : "";
    for (let j = 0; j < length; j++) s += PIECES[Math.floor(next() * PIECES.length)];
    out.push(s);
  }
  return out;
}

const FIXED = [
  "[a](b)",
  "[a `]` b](c 'd')",
  "[a [b] c](<d e>)",
  '[a](b(c)d "t\\"x")',
  "[a](b\\ c)",
  "[a][b]",
  "[`a](b)`](c)",
  "see http://a.b and www.c.d",
  "text_with_underscore http://x",
  "end with two spaces  \nnext",
  "a@b.co mailto:x@y.z",
  "(www.example.com) *www.x.y*",
];

function same(a: RegExpExecArray | null, b: RegExpExecArray | null): void {
  expect(b === null ? null : [...b]).toEqual(a === null ? null : [...a]);
  if (a && b) expect(b.index).toBe(a.index);
}

describe("the unrolled inline rules", () => {
  it("come from an untouched renderer and are really rewritten", () => {
    expect(untouched["gfm"]!["link"]!.sticky).toBe(false);
    for (const key of ["link", "reflink", "blockSkip"]) {
      expect(patched["gfm"]![key]!.source).not.toBe(untouched["gfm"]![key]!.source);
      expect(patched["gfm"]![key]!.source).toBe(
        rewritePattern(untouched["gfm"]![key]!.source, untouched["gfm"]![key]!.flags),
      );
    }
    expect(patched["gfm"]!["text"]).toBeInstanceOf(TextRunRule);
    expect(patched["breaks"]!["text"]).toBeInstanceOf(TextRunRule);
    expect(untouched["gfm"]!["text"]!.source).toContain(ADDRESS_STARTS);
  });

  it.each([
    ["gfm", "link"],
    ["gfm", "reflink"],
    ["gfm", "text"],
    ["breaks", "text"],
    ["pedantic", "reflink"],
  ])("%s %s matches as the untouched rule does", (table, key) => {
    const ours = patched[table]![key]!;
    const theirs = untouched[table]![key]!;
    for (const s of [...FIXED, ...inputs(6000, key.length * 7919 + table.length)]) {
      theirs.lastIndex = 0;
      const expected = theirs.exec(s);
      same(expected, ours.exec(s));
    }
  });

  it("skips the same links and code spans for emphasis", () => {
    const ours = patched["gfm"]!["blockSkip"]!;
    const theirs = untouched["gfm"]!["blockSkip"]!;
    const all = (re: RegExp, s: string) => [...s.matchAll(re)].map((m) => [m.index, m[0], m[2]]);
    for (const s of [...FIXED, ...inputs(6000, 424242)]) {
      const expected = all(theirs, s);
      expect(all(ours, s), JSON.stringify(s)).toEqual(expected);
    }
  });
});
