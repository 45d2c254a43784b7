import { describe, expect, it } from "vitest";
import parchmentCss from "./__fixtures__/parchment.css.txt?raw";
import {
  BASE_TOKENS,
  BUILTIN_THEMES,
  DEFAULT_THEME_ID,
  FONT_STACKS,
  THEME_COLOR_FIELDS,
  activeThemeName,
  customThemeId,
  fontStackName,
  initialThemeState,
  loadCustomThemes,
  loadSelectedThemeId,
  saveCustomThemes,
  saveSelectedThemeId,
  themeCss,
  themeShareText,
  themeVars,
  type Theme,
  type ThemeTokens,
} from "./themes";

const FONTS: Record<string, string> = {
  "System sans": "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
  "Humanist sans":
    "Seravek, 'Gill Sans Nova', Ubuntu, Calibri, 'DejaVu Sans', source-sans-pro, sans-serif",
  "Classic serif": "'Iowan Old Style', 'Palatino Linotype', 'URW Palladio L', P052, serif",
  "Transitional serif": "Charter, 'Bitstream Charter', 'Sitka Text', Cambria, serif",
  "Slab serif": "Rockwell, 'Rockwell Nova', 'Roboto Slab', 'DejaVu Serif', 'Sitka Small', serif",
  Didone: "Didot, 'Bodoni MT', 'Noto Serif Display', 'URW Palladio L', P052, Sylfaen, serif",
  Rounded:
    "ui-rounded, 'Hiragino Maru Gothic ProN', Quicksand, Comfortaa, Manjari, 'Arial Rounded MT', Calibri, source-sans-pro, sans-serif",
  Monospace:
    "ui-monospace, 'Cascadia Code', 'Source Code Pro', Menlo, Consolas, 'DejaVu Sans Mono', monospace",
};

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
const night = BUILTIN_THEMES[1]!;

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

describe("themeVars", () => {
  it("gives the thirteen properties in order, with their units", () => {
    expect(Object.entries(themeVars(parchment.tokens))).toEqual([
      ["--doc-bg", "#f6efdf"],
      ["--doc-text", "#3d3427"],
      ["--doc-dim", "#7a6f5c"],
      ["--doc-accent", "#8a5a2b"],
      ["--doc-code-bg", "#ece2cb"],
      ["--doc-code-text", "#4a3f2e"],
      ["--doc-border", "#d9cbab"],
      ["--doc-font-body", FONTS["Transitional serif"]],
      ["--doc-font-heading", FONTS["Classic serif"]],
      ["--doc-font-mono", FONTS["Monospace"]],
      ["--doc-base-size", "17px"],
      ["--doc-measure", "66ch"],
      ["--doc-radius", "6px"],
    ]);
  });

  it("writes a zero radius as 0px", () => {
    expect(themeVars(BUILTIN_THEMES[2]!.tokens)["--doc-radius"]).toBe("0px");
  });

  it("sets no property for a field the tokens lack", () => {
    expect(themeVars({ bg: "#123456" })).toEqual({ "--doc-bg": "#123456" });
    expect(themeVars({ bg: "#123456", measure: 80, fontMono: "mono" })).toEqual({
      "--doc-bg": "#123456",
      "--doc-font-mono": "mono",
      "--doc-measure": "80ch",
    });
    const withNull = JSON.parse('{"bg":"#123456","text":null}') as ThemeTokens;
    expect(themeVars(withNull)).toEqual({ "--doc-bg": "#123456" });
  });
});

describe("themeCss", () => {
  it("writes the Parchment stylesheet exactly", () => {
    expect(themeCss(parchment.tokens)).toBe(parchmentCss);
  });

  it("has no colour-scheme rule and no dark-mode block", () => {
    const css = themeCss(night.tokens);
    expect(css).not.toContain("@media");
    expect(css).not.toContain(":root");
    expect(css).not.toContain("color-scheme");
  });

  it("writes a zero radius as 0px", () => {
    const css = themeCss(BUILTIN_THEMES[2]!.tokens);
    expect(css).toContain("border-radius: 0px; padding: .12em .35em;");
    expect(css).not.toContain("border-radius: 6px");
  });

  it("writes base values and Night Ivrel colours for missing fields", () => {
    const css = themeCss({ bg: "#f6efdf" });
    expect(css).toBe(themeCss({ ...night.tokens, bg: "#f6efdf" }));
    expect(css).not.toContain("undefined");
    expect(css).toContain(
      `max-width: 72ch; font-family: ${FONTS["System sans"]}; font-size: 16px;`,
    );
    expect(css).toContain("color: #c9d1d9; background: #f6efdf;");
  });

  it("leaves out a token value holding '<' and writes its fallback instead", () => {
    const hostile: ThemeTokens = {
      ...parchment.tokens,
      text: "red</style><script>alert(1)</script>",
      fontBody: "x<y",
    };
    const css = themeCss(hostile);
    expect(css).not.toContain("<");
    expect(css).toBe(
      themeCss({ ...parchment.tokens, text: night.tokens.text, fontBody: BASE_TOKENS.fontBody }),
    );
  });

  it("inserts other token text unchanged", () => {
    const css = themeCss({ ...parchment.tokens, accent: "rgb(1 2 3 / 50%)", baseSize: 17.5 });
    expect(css).toContain("  a { color: rgb(1 2 3 / 50%); }\n");
    expect(css).toContain("font-size: 17.5px;");
  });
});

describe("themeShareText", () => {
  it("pretty-prints name first and the tokens in their held order, no final newline", () => {
    const text = themeShareText("Mine", { bg: "#000000", baseSize: 18, text: "#ffffff" });
    expect(text).toBe(
      '{\n  "name": "Mine",\n  "tokens": {\n    "bg": "#000000",\n    "baseSize": 18,\n    "text": "#ffffff"\n  }\n}',
    );
  });
});
