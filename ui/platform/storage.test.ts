import { describe, expect, it } from "vitest";
import { readKey, writeKey, type KeyStorage } from "./storage";

const refuse = () => {
  throw new DOMException("refused", "SecurityError");
};
const values: Record<string, string> = {};
const working: KeyStorage = {
  getItem: (key) => values[key] ?? null,
  setItem: (key, value) => {
    values[key] = value;
  },
};
const refusing: KeyStorage = { getItem: refuse, setItem: refuse };

describe("readKey and writeKey", () => {
  it.each([
    // storage, answer of the write, what is read back
    ["a working storage", working, true, "v"],
    ["a storage that refuses", refusing, false, null],
    ["no storage", null, false, null],
  ])("with %s: write answers %j, read gives %j", (_label, storage, written, read) => {
    expect(writeKey(storage, "ivrel:k", "v")).toBe(written);
    expect(readKey(storage, "ivrel:k")).toBe(read);
    expect(readKey(storage, "ivrel:absent")).toBeNull();
  });
});
