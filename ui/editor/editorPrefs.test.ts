import { describe, expect, it } from "vitest";
import {
  EDITOR_TOGGLES,
  readEditorPrefs,
  SPLIT,
  toggleOfItem,
  withSplit,
  withToggle,
} from "./editorPrefs";

function storage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
  };
}

describe("editor preferences", () => {
  it("are all off, the divider in the middle, until stored otherwise", () => {
    expect(readEditorPrefs(storage())).toEqual({
      lineNumbers: false,
      spelling: false,
      previewBeside: false,
      split: 0.5,
    });
    expect(readEditorPrefs(null).split).toBe(SPLIT.fallback);
  });

  it.each([
    ["true", true],
    ["false", false],
    ["TRUE", false],
    ["1", false],
  ])("a toggle stored as %j reads %s", (stored, on) => {
    const s = storage({ [EDITOR_TOGGLES.spelling.key]: stored });
    expect(readEditorPrefs(s).spelling).toBe(on);
  });

  it.each([
    ["0.3", 0.3],
    ["0.05", SPLIT.min],
    ["7", SPLIT.max],
    ["", SPLIT.fallback],
    ["half", SPLIT.fallback],
    ["-1", SPLIT.fallback],
  ])("a divider stored as %j stands at %s", (stored, split) => {
    expect(readEditorPrefs(storage({ [SPLIT.key]: stored })).split).toBe(split);
  });

  it("stores each change, and reads it back", () => {
    const s = storage();
    let prefs = withToggle(s, readEditorPrefs(s), "lineNumbers", true);
    prefs = withSplit(s, prefs, 0.95);
    expect(prefs).toEqual({ ...readEditorPrefs(s), lineNumbers: true, split: SPLIT.max });
    expect(readEditorPrefs(s)).toEqual(prefs);
  });

  it("knows the menu's items by their toggles", () => {
    expect(toggleOfItem("line-numbers")).toBe("lineNumbers");
    expect(toggleOfItem("preview-beside")).toBe("previewBeside");
    expect(toggleOfItem("remote-images")).toBeNull();
  });
});
