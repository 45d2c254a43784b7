// @vitest-environment node
import { describe, expect, it } from "vitest";
import { expandCountedGroups, withCountedGroupsExpanded } from "./countedGroups";

describe("expandCountedGroups", () => {
  it.each([
    ["(?:-[\\t ]*){3,}", "(?:-[\\t ]*)(?:-[\\t ]*)(?:-[\\t ]*)(?:-[\\t ]*)*"],
    ["^(?:a|b)+$", "^(?:a|b)(?:a|b)*$"],
    ["(?:x){1,999}", "(?:x)(?:x){0,998}"],
    ["(?:x){2}", "(?:x)(?:x)"],
    ["(?:x){2,3}?", "(?:x)(?:x)(?:x){0,1}?"],
    ["(?:x)+?y", "(?:x)(?:x)*?y"],
    ["(?:(?:a)+b)+", "(?:(?:a)(?:a)*b)(?:(?:a)(?:a)*b)*"],
    ["(?:[\\])]|\\))+", "(?:[\\])]|\\))(?:[\\])]|\\))*"],
    ["(?:\\k<a>|\\p{L})+", "(?:\\k<a>|\\p{L})(?:\\k<a>|\\p{L})*"],
  ])("writes out the required copies of %s", (source, expanded) => {
    expect(expandCountedGroups(source)).toBe(expanded);
  });

  it.each([
    ["a capturing group", "(a|b)+"],
    ["a group holding a capture", "(?:(a)b)+"],
    ["a named group", "(?<n>a)+"],
    ["optional repeats", "(?:x)*(?:y){0,4}(?:z)?"],
    ["repeated characters and classes", "a+[(?:x)]{2,}\\(?:x\\)+"],
    ["a brace that counts nothing", "(?:a){x"],
    ["a look-ahead", "(?=a)+b"],
  ])("leaves %s as it is", (_, source) => {
    expect(expandCountedGroups(source)).toBe(source);
  });

  it("keeps the rule itself, and its flags, where nothing changes", () => {
    const rule = /^(a)+$/gim;
    expect(withCountedGroupsExpanded(rule)).toBe(rule);
    expect(withCountedGroupsExpanded(/^(?:ab)+$/iy).flags).toBe("iy");
  });

  it("matches as the pattern it was made from, captures included", () => {
    const patterns = [
      /^ {0,3}((?:-[\t ]*){3,}|(?:_[ \t]*){3,})(?:\n+|$)/,
      /(?:a|ab)+?(b)?/g,
      /(?:a*){2,}(b?)/g,
      /(?:(?:a|b)+c){1,3}?(a|c)/g,
      /((?:[a-c]\.?)+)[^\s<]*/g,
      /(?!\s*\])(?:\\[\s\S]|[^[\]\\]){1,4}\]/g,
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const alphabet = ["a", "b", "c", ".", "-", "_", " ", "\t", "\n", "\\", "]", "["];
    for (let n = 0; n < 3000; n++) {
      const input = Array.from({ length: Math.floor(next() * 16) }, () => {
        return alphabet[Math.floor(next() * alphabet.length)]!;
      }).join("");
      for (const pattern of patterns) {
        const expanded = withCountedGroupsExpanded(pattern);
        expect(expanded).not.toBe(pattern);
        const all = (re: RegExp) =>
          re.global
            ? [...input.matchAll(re)].map((m) => [m.index, ...m])
            : [re.exec(input)].map((m) => m && [m.index, ...m]);
        expect(all(expanded), JSON.stringify(input)).toEqual(all(pattern));
      }
    }
  });
});
