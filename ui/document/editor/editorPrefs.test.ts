import { describe, expect, it } from "vitest";
import { isEditorToggle, prefKey, readEditorPrefs, withToggle } from "./editorPrefs";
import { readSplit, SPLIT, writeSplit } from "./split";

function storage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
  };
}

describe("the editor's preferences", () => {
  it("are all off until stored otherwise", () => {
    const off = { "line-numbers": false, spelling: false, "preview-beside": false };
    expect(readEditorPrefs(storage())).toEqual(off);
    expect(readEditorPrefs(null)).toEqual(off);
  });

  it.each([
    ["true", true],
    ["false", false],
    ["TRUE", false],
    ["1", false],
  ])("a toggle stored as %j reads %s", (stored, on) => {
    expect(readEditorPrefs(storage({ [prefKey("spelling")]: stored })).spelling).toBe(on);
  });

  it("stores each change, and reads it back", () => {
    const s = storage();
    const prefs = withToggle(s, readEditorPrefs(s), "line-numbers", true);
    expect(prefs["line-numbers"]).toBe(true);
    expect(readEditorPrefs(s)).toEqual(prefs);
  });

  it("knows its menu items from the others", () => {
    expect(isEditorToggle("preview-beside")).toBe(true);
    expect(isEditorToggle("remote-images")).toBe(false);
  });
});

describe("the divider's place", () => {
  it.each([
    ["0.3", 0.3],
    ["0.05", SPLIT.min],
    ["7", SPLIT.max],
    ["", SPLIT.fallback],
    ["half", SPLIT.fallback],
    ["-1", SPLIT.fallback],
  ])("stored as %j stands at %s", (stored, split) => {
    expect(readSplit(storage({ [SPLIT.key]: stored }))).toBe(split);
  });

  it("is stored clamped, and read back", () => {
    const s = storage();
    expect(writeSplit(s, 0.95)).toBe(SPLIT.max);
    expect(readSplit(s)).toBe(SPLIT.max);
    expect(readSplit(null)).toBe(SPLIT.fallback);
  });
});
