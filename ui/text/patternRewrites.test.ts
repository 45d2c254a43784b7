// @vitest-environment node
import { describe, expect, it } from "vitest";
import { rewritePattern, rewritten } from "./patternRewrites";

describe("rewritePattern", () => {
  it.each([
    ["(?:-[\\t ]*){3,}", "(?:-[\\t ]*)(?:-[\\t ]*)(?:-[\\t ]*)(?:-[\\t ]*)*"],
    ["(?:x){1,999}", "(?:x)(?:x){0,998}"],
    ["(?:x){2}", "(?:x)(?:x)"],
    ["(?:xy){2,3}?", "(?:xy)(?:xy)(?:xy){0,1}?"],
    ["(?:xy)+?z", "(?:xy)(?:xy)*?z"],
    ["(?:(?:ab)+c)+", "(?:(?:ab)(?:ab)*c)(?:(?:ab)(?:ab)*c)*"],
  ])("writes out the required copies of %s", (source, expanded) => {
    expect(rewritePattern(source)).toBe(expanded);
  });

  it.each([
    ["(?:.|\\n(?!\\n))*?", "", ".*?(?:(?:\\n(?!\\n)).*?)*?"],
    [
      "(?:\\\\[\\s\\S]|[^\\]\\\\])+",
      "",
      "(?:\\\\[\\s\\S]|[^\\]\\\\])[^\\]\\\\]*(?:(?:\\\\[\\s\\S])[^\\]\\\\]*)*",
    ],
    ["(?:[^`(]|`+x|\\(y\\))*", "", "[^`(]*(?:(?:`+x|\\(y\\))[^`(]*)*"],
    ["(?:[a-z]|Bx)*", "", "[a-z]*(?:(?:Bx)[a-z]*)*"],
    ["(?:a|b)*", "", "a*(?:(?:b)a*)*"],
    ["(?:\\w|-x)*", "", "\\w*(?:(?:-x)\\w*)*"],
  ])("unrolls the loop %s", (source, flags, unrolled) => {
    expect(rewritePattern(source, flags)).toBe(unrolled);
  });

  it.each([
    ["a capturing group", "(a|b)+", ""],
    ["a group holding a capture", "(?:(a)b)+", ""],
    ["a named group", "(?<n>a)+", ""],
    ["optional and bounded repeats", "(?:x)*(?:y){0,4}(?:z)?", ""],
    ["repeated characters and classes", "a+[(?:x)]{2,}\\(?:x\\)+", ""],
    ["a brace that counts nothing", "(?:a){x", ""],
    ["a look-ahead", "(?=a)+b", ""],
    ["a loop whose other branch may start with the class's character", "(?:[^x]|yz)*", ""],
    ["a loop whose class holds the branch's character in any case", "(?:[a-z]|Bx)*", "i"],
    ["a branch that may start anywhere", "(?:[^x]|x?y|\\dz|(?:x)y)*", ""],
    ["no single character at all", "(?:ab|cd)*", ""],
  ])("leaves %s as it is", (_, source, flags) => {
    expect(rewritePattern(source, flags)).toBe(source);
  });

  it("keeps the rule itself, and its flags, where nothing changes", () => {
    const rule = /^(a)+$/gim;
    expect(rewritten(rule)).toBe(rule);
    expect(rewritten(/^(?:ab)+$/iy).flags).toBe("iy");
  });

  it("matches as the pattern it was made from, captures included", () => {
    const patterns = [
      /^ {0,3}((?:-[\t ]*){3,}|(?:_[ \t]*){3,})(?:\n+|$)/,
      /(?:a|ab)+?(b)?/g,
      /(?:a*){2,}(b?)/g,
      /(?:(?:a|b)+c){1,3}?(a|c)/g,
      /((?:[a-c]\.?)+)[^\s<]*/g,
      /(?!\s*\])(?:\\[\s\S]|[^[\]\\]){1,4}\]/g,
      /^((?:.|\n(?! *-|\n))+?)\n {0,3}(-+|_+) *(?:\n+|$)/,
      /\[((?:\\[\s\S]|\[[^\]]*\]|[^[\]\\])*?)\]\(((?:\\.|[^\s()\\])+)\)/g,
      /'((?:\\[\s\S]|[^'\\\n]|\n(?!\n))*)'/g,
      /(?:[^A-Z]|[a]x)+/gi,
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const alphabet = [
      "a",
      "b",
      "c",
      "x",
      "A",
      ".",
      "-",
      "_",
      " ",
      "\n",
      "\\",
      "[",
      "]",
      "(",
      ")",
      "'",
    ];
    for (const pattern of patterns) expect(rewritten(pattern)).not.toBe(pattern);
    for (let n = 0; n < 3000; n++) {
      const input = Array.from({ length: Math.floor(next() * 18) }, () => {
        return alphabet[Math.floor(next() * alphabet.length)]!;
      }).join("");
      for (const pattern of patterns) {
        const all = (re: RegExp) =>
          re.global
            ? [...input.matchAll(re)].map((m) => [m.index, ...m])
            : [re.exec(input)].map((m) => m && [m.index, ...m]);
        expect(all(rewritten(pattern)), `${pattern} on ${JSON.stringify(input)}`).toEqual(
          all(pattern),
        );
      }
    }
  });
});
