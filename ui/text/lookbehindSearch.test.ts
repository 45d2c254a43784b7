// @vitest-environment node
import { describe, expect, it } from "vitest";
import { GuardedSearch, guardedSearch } from "./lookbehindSearch";

// The shape of marked's rule for what emphasis skips over: a link, a code span
// not right after a backtick, or something in angle brackets.
const SKIP = /\[[^\]]*\]\([^)]*\)|(?<!`)()(?<b>`+)[^`]+\k<b>(?!`)|<(?! )[^<>]*?>/g;

/** Every match as the rule's `exec` loop finds it: index, text and groups. */
function matches(rule: RegExp, text: string): unknown[] {
  const out: unknown[] = [];
  rule.lastIndex = 0;
  for (let m = rule.exec(text); m; m = rule.exec(text)) out.push([m.index, ...m, rule.lastIndex]);
  out.push(rule.lastIndex);
  return out;
}

describe("GuardedSearch", () => {
  it.each([
    "`code`",
    "``a``",
    "a``b`",
    "```a``",
    "x`y` `z`",
    "``a`` `b``c`",
    "``` ``x`` ```",
    "[a](b)`c`",
    "<a>`b`<c>",
    "`a`[b](c)``d``",
    "no spans at all",
    "",
  ])("finds what the look-behind finds in %j", (text) => {
    const guarded = guardedSearch(SKIP);
    expect(guarded).toBeInstanceOf(GuardedSearch);
    expect(matches(guarded, text)).toEqual(matches(SKIP, text));
    expect([...text.matchAll(guarded)].map((m) => [m.index, m[0]])).toEqual(
      [...text.matchAll(SKIP)].map((m) => [m.index, m[0]]),
    );
  });

  it("goes on from where the caller moved it, as marked's masking does", () => {
    const text = "<b>``x`` `y`</b>";
    for (const start of [0, 1, 3, 4, 5, 9, 10]) {
      const guarded = new GuardedSearch(SKIP);
      guarded.lastIndex = SKIP.lastIndex = start;
      const a = guarded.exec(text);
      const b = SKIP.exec(text);
      expect(a && [a.index, a[0], guarded.lastIndex]).toEqual(b && [b.index, b[0], SKIP.lastIndex]);
    }
  });

  it("leaves rules without the guard, or searched only once, as they are", () => {
    for (const rule of [/`+/g, /(?<!`)()(?<b>`+)/, /(?<!x)()(?<b>`+)/g]) {
      expect(guardedSearch(rule)).toBe(rule);
    }
  });
});
