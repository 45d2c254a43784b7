import { describe, expect, it } from "vitest";
import { FONTS } from "./__fixtures__/fontStacks";
import parchmentCss from "./__fixtures__/parchment.css.txt?raw";
import { BASE_TOKENS, BUILTIN_THEMES, type ThemeTokens } from "./presets";
import { themeCss, themeShareText, themeVars } from "./themeCss";

const parchment = BUILTIN_THEMES[0]!;
/** Values that would load an image, or style more than their own property. */
const HOSTILE = {
  bg: "url(\"data:image/svg+xml,<!DOCTYPE svg [<!ENTITY a 'a'>]><svg>&a;</svg>\")",
  accent: "var(--chrome-accent)",
  codeBg: "url(https://example.com/track.png)",
  fontHeading: "serif; background: url(https://example.com/x.png)",
  baseSize: "16px; background: url(x)",
  measure: 1e6,
} as const;
const night = BUILTIN_THEMES[1]!;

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

  it("sets no property for a value not of its field's kind", () => {
    expect(themeVars({ ...HOSTILE, text: "#123456" } as unknown as ThemeTokens)).toEqual({
      "--doc-text": "#123456",
    });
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

  it("writes the fallback for each value not of its field's kind", () => {
    const hostile = {
      ...parchment.tokens,
      text: "red</style><script>alert(1)</script>",
      fontBody: "x<y",
      bg: HOSTILE.bg,
      fontHeading: HOSTILE.fontHeading,
      baseSize: HOSTILE.baseSize,
    } as unknown as ThemeTokens;
    const css = themeCss(hostile);
    expect(css).not.toContain("<");
    expect(css).not.toContain("url(");
    expect(css).toBe(
      themeCss({
        ...parchment.tokens,
        text: night.tokens.text,
        fontBody: BASE_TOKENS.fontBody,
        bg: night.tokens.bg,
        fontHeading: BASE_TOKENS.fontHeading,
        baseSize: BASE_TOKENS.baseSize,
      }),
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
