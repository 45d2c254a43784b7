import { describe, expect, it } from "vitest";
import { FONTS } from "./__fixtures__/fontStacks";
import {
  BASE_TOKENS,
  BUILTIN_THEMES,
  FONT_STACKS,
  THEME_COLOR_FIELDS,
  fontStackName,
  type ThemeTokens,
} from "./presets";

const TOKEN_ORDER = [
  "fontBody",
  "fontHeading",
  "fontMono",
  "baseSize",
  "measure",
  "radius",
  "bg",
  "text",
  "dim",
  "accent",
  "codeBg",
  "codeText",
  "border",
];

// Columns: Parchment, Night Ivrel, Terminal, Newsprint, Blueprint.
const PRESET_TABLE: Record<string, readonly (string | number)[]> = {
  id: ["parchment", "night-ivrel", "terminal", "newsprint", "blueprint"],
  name: ["Parchment", "Night Ivrel", "Terminal", "Newsprint", "Blueprint"],
  bg: ["#f6efdf", "#101418", "#0a0f0a", "#fbfaf7", "#0e2a47"],
  text: ["#3d3427", "#c9d1d9", "#9ece9e", "#1c1c1c", "#cfe3f5"],
  dim: ["#7a6f5c", "#7c8797", "#5a7a5a", "#5c5c5c", "#7fa3c4"],
  accent: ["#8a5a2b", "#8fb4a8", "#c3e88d", "#8b0000", "#ffd166"],
  codeBg: ["#ece2cb", "#1d2127", "#111a11", "#f0efe9", "#0a2138"],
  codeText: ["#4a3f2e", "#c8cdd6", "#b8e0b8", "#333333", "#bcd9f0"],
  border: ["#d9cbab", "#272c34", "#1e2f1e", "#d5d3cb", "#1d426a"],
  fontBody: ["Transitional serif", "System sans", "Monospace", "Classic serif", "Humanist sans"],
  fontHeading: ["Classic serif", "System sans", "Monospace", "Slab serif", "Rounded"],
  fontMono: ["Monospace", "Monospace", "Monospace", "Monospace", "Monospace"],
  baseSize: [17, 16, 15, 17, 16],
  measure: [66, 72, 84, 62, 70],
  radius: [6, 6, 0, 6, 6],
};

const parchment = BUILTIN_THEMES[0]!;

describe("presets and font stacks", () => {
  it("offers the eight font stacks in order with their exact lists", () => {
    expect(FONT_STACKS.map((s) => [s.name, s.family])).toEqual(Object.entries(FONTS));
  });

  it("starts every preset from the base values", () => {
    expect(BASE_TOKENS).toEqual({
      fontBody: FONTS["System sans"],
      fontHeading: FONTS["System sans"],
      fontMono: FONTS["Monospace"],
      baseSize: 16,
      measure: 72,
      radius: 6,
    });
  });

  it("holds the five presets with their exact values in token order", () => {
    expect(BUILTIN_THEMES).toHaveLength(5);
    BUILTIN_THEMES.forEach((theme, col) => {
      const cell = (field: string) => PRESET_TABLE[field]![col];
      const font = (field: string) => FONTS[cell(field) as string];
      expect(theme).toEqual({
        id: cell("id"),
        name: cell("name"),
        builtin: true,
        tokens: {
          fontBody: font("fontBody"),
          fontHeading: font("fontHeading"),
          fontMono: font("fontMono"),
          baseSize: cell("baseSize"),
          measure: cell("measure"),
          radius: cell("radius"),
          bg: cell("bg"),
          text: cell("text"),
          dim: cell("dim"),
          accent: cell("accent"),
          codeBg: cell("codeBg"),
          codeText: cell("codeText"),
          border: cell("border"),
        },
      });
      expect(Object.keys(theme.tokens)).toEqual(TOKEN_ORDER);
    });
  });

  it("cannot be changed through a reference to a preset", () => {
    expect(() => {
      (parchment.tokens as ThemeTokens).bg = "#000000";
    }).toThrow(TypeError);
    expect(parchment.tokens.bg).toBe("#f6efdf");
  });

  it("lists the panel's colour fields with their captions", () => {
    expect(THEME_COLOR_FIELDS.map((f) => [f.field, f.caption])).toEqual([
      ["bg", "Background"],
      ["text", "Text"],
      ["dim", "Muted"],
      ["accent", "Accent"],
      ["codeBg", "Code background"],
      ["codeText", "Code text"],
      ["border", "Borders"],
    ]);
  });
});

describe("fontStackName", () => {
  it("names each stack by its exact list and falls back to System sans", () => {
    for (const [name, family] of Object.entries(FONTS)) expect(fontStackName(family)).toBe(name);
    expect(fontStackName("Georgia, serif")).toBe("System sans");
    expect(fontStackName(FONTS["Didone"] + " ")).toBe("System sans");
    expect(fontStackName(undefined)).toBe("System sans");
  });
});
