// The browser build's search of one text: the same lines and marks as the
// host's (tests/unit/folder_find_test.cpp holds the host's side of this table).
import { describe, expect, it } from "vitest";
import { DEFAULT_FIND_OPTIONS, matcherFor, type FindOptions } from "../find/search";
import { searchText } from "./searchText";

const TEXT =
  "Find the cat.\n" +
  "A category of CATS\n" +
  "concat cat\n" +
  "two  words\tapart\n" +
  "two\n" +
  "words across\n" +
  "(a+b) costs $5\n";

/** The lines found, as "LINE:text" with [ ] around each mark. */
function found(query: string, options: Partial<FindOptions>, text = TEXT, keep = 100): string[] {
  const re = matcherFor(query, { ...DEFAULT_FIND_OPTIONS, ...options });
  if (!re) return ["none"];
  return searchText(text, re, keep).shown.map((l) => {
    let out = `${l.line}:`;
    let at = 0;
    for (const [s, e] of l.marks) {
      out += `${l.text.slice(at, s)}[${l.text.slice(s, e)}]`;
      at = e;
    }
    return out + l.text.slice(at);
  });
}

describe("searchText", () => {
  it.each<[string, Partial<FindOptions>, string[]]>([
    ["cat", {}, ["1:Find the [cat].", "2:A [cat]egory of [CAT]S", "3:con[cat] [cat]"]],
    [
      "cat",
      { matchCase: true },
      ["1:Find the [cat].", "2:A [cat]egory of CATS", "3:con[cat] [cat]"],
    ],
    ["cat", { wholeWord: true }, ["1:Find the [cat].", "3:concat [cat]"]],
    [" two words ", {}, ["4:[two  words]\tapart", "5:[two]"]],
    ["(a+b)", {}, ["7:[(a+b)] costs $5"]],
    ["^two", { regex: true }, ["4:[two]  words\tapart", "5:[two]"]],
    ["s$", { regex: true, matchCase: true }, ["6:words acros[s]"]],
    [
      "cat\\w*",
      { regex: true, wholeWord: true },
      ["1:Find the [cat].", "2:A [category] of [CATS]", "3:concat [cat]"],
    ],
    ["x*", { regex: true }, []],
  ])("%j with %j", (query, options, lines) => {
    expect(found(query, options)).toEqual(lines);
  });

  it.each<[string, Partial<FindOptions>, string, number, number, number]>([
    ["cat", {}, "cat cat cat\nno\ncat\n", 10, 2, 4],
    // Counted the same whether the lines are kept or only counted.
    ["cat", {}, "cat cat cat\nno\ncat\n", 0, 2, 4],
    ["cat", {}, "cat cat cat\nno\ncat\n", 1, 2, 4],
    ["aa", {}, "aaaaa\n", 10, 1, 2],
    ["a|b", { regex: true, matchCase: true }, "ab\nb\n\nba", 10, 3, 5],
    // A match across lines counts on the line it starts on.
    ["a\\nb", { regex: true, matchCase: true }, "xa\nb a\nb", 10, 2, 2],
    ["cat", { wholeWord: true }, "cat concat cat", 10, 1, 2],
  ])("%j with %j in %j, keeping %j: %j lines, %j matches", (query, options, text, keep, n, m) => {
    const re = matcherFor(query, { ...DEFAULT_FIND_OPTIONS, ...options })!;
    const r = searchText(text, re, keep);
    expect([r.lines, r.matches, r.shown.length]).toEqual([n, m, Math.min(keep, n)]);
  });

  it("marks every match of a kept line, however many lines are only counted", () => {
    const re = matcherFor("cat", DEFAULT_FIND_OPTIONS)!;
    const r = searchText("cat cat cat\nno\ncat\n", re, 1);
    expect(r.shown.map((l) => l.marks)).toEqual([
      [
        [0, 3],
        [4, 7],
        [8, 11],
      ],
    ]);
  });

  it("counts every line but keeps only as many as asked", () => {
    const re = matcherFor("a", DEFAULT_FIND_OPTIONS)!;
    const r = searchText("a\nb\na a\na", re, 2);
    expect(r.lines).toBe(3);
    expect(r.shown.map((l) => l.line)).toEqual([1, 3]);
  });

  it("shows a long line around its first match, its column telling where", () => {
    const text = `needle\r\n${"😀".repeat(500)} needle ${"y".repeat(1000)}`;
    const re = matcherFor("needle", DEFAULT_FIND_OPTIONS)!;
    const [first, second] = searchText(text, re, 5).shown;
    expect(first!.text).toBe("needle");
    expect(second!.tail).toBe(true);
    const [s, e] = second!.marks[0]!;
    expect(second!.text.slice(s, e)).toBe("needle");
    expect(second!.column + s).toBe(1001);
    // Never half of a surrogate pair at the cut.
    expect(second!.text.charCodeAt(0)).not.toBe(0xde00);
    expect(second!.text.length).toBeLessThan(400);
  });
});
