import { describe, expect, it } from "vitest";
import { NOT_VALID_UTF8 } from "../sources/wireMessages";
import { decodeUtf8Strict, InvalidUtf8Error } from "./decodeUtf8Strict";

const bytes = (...b: number[]) => new Uint8Array(b);

describe("decodeUtf8Strict", () => {
  it.each([
    ["a byte-order mark is dropped", bytes(0xef, 0xbb, 0xbf, 0x41), "A"],
    ["no bytes give the empty text", bytes(), ""],
    ["multi-byte characters decode", bytes(0xe2, 0x9c, 0x93, 0x0d, 0x0a), "✓\r\n"],
    ["only the leading mark is dropped", bytes(0x41, 0xef, 0xbb, 0xbf), "A\ufeff"],
  ])("%s", (_, input, text) => {
    expect(decodeUtf8Strict(input)).toBe(text);
  });

  it.each([
    ["a malformed sequence", bytes(0xc3, 0x28)],
    ["a Latin-1 byte", bytes(0xe9)],
    ["a truncated sequence at the end", bytes(0x41, 0xe2, 0x9c)],
    ["an encoded surrogate", bytes(0xed, 0xa0, 0x80)],
  ])("fails on %s without replacement characters", (_, input) => {
    expect(() => decodeUtf8Strict(input)).toThrow(InvalidUtf8Error);
    expect(() => decodeUtf8Strict(input)).toThrow(NOT_VALID_UTF8);
  });

  it("accepts an ArrayBuffer as well as a view", () => {
    expect(decodeUtf8Strict(bytes(0x68, 0x69).buffer)).toBe("hi");
  });
});
