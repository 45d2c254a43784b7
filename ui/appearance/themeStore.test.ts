import { describe, expect, it } from "vitest";
import { BUILTIN_THEMES, type Theme, type ThemeTokens } from "./presets";
import {
  DEFAULT_THEME_ID,
  activeThemeName,
  customThemeId,
  initialThemeState,
  loadCustomThemes,
  loadSelectedThemeId,
  saveCustomThemes,
  saveSelectedThemeId,
} from "./themeStore";

describe("customThemeId", () => {
  it.each([
    ["Sepia Dusk", "custom-sepia-dusk"],
    ["My theme!", "custom-my-theme-"],
    ["Sepia  Dusk", "custom-sepia-dusk"],
    ["sepia-dusk", "custom-sepia-dusk"],
    ["sepia dusk!", "custom-sepia-dusk-"],
    [" Spaced ", "custom--spaced-"],
    ["Été 2024", "custom--t-2024"],
  ])("%j gives %j", (name, id) => {
    expect(customThemeId(name)).toBe(id);
  });
});

describe("stored custom themes", () => {
  const good = (id: string): Theme => ({ id, name: id, tokens: { bg: "#000000" } });

  it.each([
    ["nothing stored", null],
    ["an empty value", ""],
    ["text that is not JSON", "{not json"],
    ["a JSON object instead of an array", JSON.stringify({ id: "custom-a", tokens: {} })],
    ["a JSON string", JSON.stringify("custom-a")],
  ])("reads %s as no themes", (_label, stored) => {
    if (stored !== null) localStorage.setItem("ivrel:themes", stored);
    expect(loadCustomThemes()).toEqual([]);
  });

  it("keeps, in order, only the elements with a usable id and tokens", () => {
    const stored = [
      { ...good("custom-a"), extra: 1 },
      { id: "custom-no-tokens", name: "x" },
      good("custom-b"),
      { id: 0, name: "zero id", tokens: { bg: "#111111" } },
      { id: "", name: "empty id", tokens: { bg: "#111111" } },
      { id: null, tokens: { bg: "#111111" } },
      { id: false, tokens: { bg: "#111111" } },
      { id: "custom-null-tokens", tokens: null },
      { id: "custom-false-tokens", tokens: false },
      { id: "custom-zero-tokens", tokens: 0 },
      { id: "custom-empty-tokens", tokens: "" },
      null,
      "custom-string",
      7,
      good("custom-c"),
    ];
    localStorage.setItem("ivrel:themes", JSON.stringify(stored));
    expect(loadCustomThemes()).toEqual([
      { ...good("custom-a"), extra: 1 },
      good("custom-b"),
      good("custom-c"),
    ]);
  });

  it("keeps of each stored theme only the values of its fields' kinds", () => {
    const stored = [
      {
        id: "custom-evil",
        name: "Evil",
        tokens: {
          bg: "url(\"data:image/svg+xml,<!DOCTYPE svg [<!ENTITY a 'a'>]><svg>&a;</svg>\")",
          text: "#eeeeee",
          fontBody: "serif; background: url(https://example.com/x.png)",
          radius: "4px",
          measure: 80,
          unknown: "#fff",
        },
      },
      { id: "custom-odd", name: 7, tokens: { bg: "#000000" } },
      { id: "custom-tokens-text", name: "T", tokens: "#000000" },
    ];
    localStorage.setItem("ivrel:themes", JSON.stringify(stored));
    expect(loadCustomThemes()).toEqual([
      { id: "custom-evil", name: "Evil", tokens: { text: "#eeeeee", measure: 80 } },
      { id: "custom-odd", name: "", tokens: { bg: "#000000" } },
    ]);
    localStorage.setItem("ivrel:doc-theme", "custom-evil");
    expect(initialThemeState().working).toEqual({ text: "#eeeeee", measure: 80 });
  });

  it("stores the whole list as compact JSON and reads it back", () => {
    const list = [
      good("custom-a"),
      { id: "custom-b", name: "B", tokens: { bg: "#fff", radius: 0 } },
    ];
    saveCustomThemes(list);
    expect(localStorage.getItem("ivrel:themes")).toBe(
      '[{"id":"custom-a","name":"custom-a","tokens":{"bg":"#000000"}},' +
        '{"id":"custom-b","name":"B","tokens":{"bg":"#fff","radius":0}}]',
    );
    expect(loadCustomThemes()).toEqual(list);
  });
});

describe("selected theme id", () => {
  it("reads default when nothing is stored, else the stored text as is", () => {
    expect(loadSelectedThemeId()).toBe(DEFAULT_THEME_ID);
    saveSelectedThemeId("terminal");
    expect(localStorage.getItem("ivrel:doc-theme")).toBe("terminal");
    expect(loadSelectedThemeId()).toBe("terminal");
    localStorage.setItem("ivrel:doc-theme", '"quoted"');
    expect(loadSelectedThemeId()).toBe('"quoted"');
  });
});

describe("initialThemeState", () => {
  it("starts with no theme when nothing is stored", () => {
    expect(initialThemeState()).toEqual({ customs: [], selectedId: "default", working: null });
  });

  it("starts from a private copy of a selected preset", () => {
    localStorage.setItem("ivrel:doc-theme", "terminal");
    const state = initialThemeState();
    expect(state.selectedId).toBe("terminal");
    expect(state.working).toEqual(BUILTIN_THEMES[2]!.tokens);
    expect(state.working).not.toBe(BUILTIN_THEMES[2]!.tokens);
    expect(Object.isFrozen(state.working)).toBe(false);
  });

  it("starts from a deep copy of a selected stored custom theme", () => {
    saveCustomThemes([{ id: "custom-a", name: "A", tokens: { bg: "#123456", baseSize: 18 } }]);
    localStorage.setItem("ivrel:doc-theme", "custom-a");
    const state = initialThemeState();
    expect(state.customs).toHaveLength(1);
    expect(state.working).toEqual({ bg: "#123456", baseSize: 18 });
    expect(state.working).not.toBe(state.customs[0]!.tokens);
  });

  it("has no working values for a selection that names no theme", () => {
    localStorage.setItem("ivrel:doc-theme", "custom-gone");
    expect(initialThemeState()).toEqual({ customs: [], selectedId: "custom-gone", working: null });
  });
});

describe("activeThemeName", () => {
  const customs: Theme[] = [
    { id: "custom-a", name: "A", tokens: { bg: "#000000" } },
    { id: "custom-nameless", name: "", tokens: { bg: "#000000" } },
    { id: "parchment", name: "Shadow", tokens: { bg: "#000000" } },
  ];
  const working: ThemeTokens = { bg: "#000000" };

  it.each([
    ["parchment", working, "Parchment"],
    ["custom-a", working, "A"],
    ["custom-nameless", working, "custom"],
    ["custom-gone", working, "custom"],
    ["parchment", null, null],
    ["default", null, null],
  ])("for %j gives %j", (id, w, name) => {
    expect(activeThemeName(customs, id, w)).toBe(name);
  });
});
