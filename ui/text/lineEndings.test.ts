import { describe, expect, it } from "vitest";
import { usesCrlfOnly, withLineEndingsOf } from "./lineEndings";

describe("withLineEndingsOf", () => {
  it.each([
    // original, edited (as a text area reports it), buffer
    ["a\r\nb\r\n", "a\nb\nc\n", "a\r\nb\r\nc\r\n"],
    ["a\r\nb", "a\nb", "a\r\nb"],
    ["a\nb\n", "a\nb\nc\n", "a\nb\nc\n"],
    ["a\r\nb\nc", "a\nb\nc\nd", "a\nb\nc\nd"],
    ["no breaks", "two\nlines", "two\nlines"],
    ["", "typed\n", "typed\n"],
    ["\r\n", "\n\n", "\r\n\r\n"],
    ["a\r\n", "a\r\nb\n", "a\r\nb\r\n"],
  ])("%j edited to %j gives %j", (original, edited, buffer) => {
    expect(withLineEndingsOf(original, edited)).toBe(buffer);
  });

  it("gives back exactly the loaded text when an edit is undone", () => {
    const loaded = "first\r\nsecond\r\n";
    const areaValue = loaded.replaceAll("\r\n", "\n");
    expect(withLineEndingsOf(loaded, areaValue)).toBe(loaded);
  });

  it.each([
    ["a\r\nb\r\n", true],
    ["\na\r\n", false],
    ["a\rb", false],
    ["", false],
  ])("usesCrlfOnly(%j) is %s", (text, crlf) => {
    expect(usesCrlfOnly(text)).toBe(crlf);
  });
});
