// Theme values by kind: what may reach the page's and the export's CSS.
import { describe, expect, it } from "vitest";
import { BUILTIN_THEMES, FONT_STACKS } from "./presets";
import { checkTokens, droppedText, usableToken } from "./themeValues";

const BOMB =
  "url(\"data:image/svg+xml,<!DOCTYPE svg [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;'>]><svg>&b;</svg>\")";

describe("usableToken", () => {
  it.each([
    "#fff",
    "#ffff",
    "#f6efdf",
    "#F6EFDF80",
    "rebeccapurple",
    "transparent",
    "currentcolor",
    "rgb(1 2 3)",
    "rgba(1, 2, 3, 0.5)",
    "hsl(120deg 50% 50% / 40%)",
    "oklch(0.5 0.1 30)",
    "color(display-p3 1 0 0)",
    "color-mix(in srgb, red 30%, #00f)",
  ])("takes the colour %j", (value) => {
    expect(usableToken("bg", value)).toBe(true);
  });

  it.each([
    ["a data: SVG image", BOMB],
    ["an unquoted data: image", "url(data:image/svg+xml;base64,PHN2Zz4=)"],
    ["a web image", "url(https://example.com/x.png)"],
    ["an image from the app's own scheme", "url(/.image/file/etc/passwd)"],
    ["an escaped url()", "u\\72l(https://example.com/x.png)"],
    ["an image set", 'image-set("x.png" 1x)'],
    ["a gradient", "linear-gradient(red, blue)"],
    ["a page variable", "var(--chrome-bg)"],
    ["an environment value", "env(safe-area-inset-top)"],
    ["an attribute", "attr(title)"],
    ["a colour with its own function hidden inside", "rgb(var(--x) 0 0)"],
    ["a second declaration", "red; background: url(x)"],
    ["a closed rule", "#fff } body { background: url(x)"],
    ["the end of the style element", "#fff</style><script>alert(1)</script>"],
    ["an importance", "red !important"],
    ["a comment", "red/**/"],
    ["a word that is no colour", "notacolour"],
    ["a short hex", "#12"],
    ["a bare parenthesis", "(red)"],
    ["the empty text", ""],
    ["blanks", "   "],
    ["a number", 255],
    ["an object", { r: 1 }],
    ["a very long colour", "rgb(" + "1 ".repeat(300) + ")"],
  ])("refuses %s as a colour", (_label, value) => {
    expect(usableToken("accent", value)).toBe(false);
  });

  it("takes every preset's values and every font list the panel offers", () => {
    for (const theme of BUILTIN_THEMES)
      for (const [field, value] of Object.entries(theme.tokens))
        expect(usableToken(field as keyof typeof theme.tokens, value), `${theme.id} ${field}`).toBe(
          true,
        );
    for (const { family } of FONT_STACKS) expect(usableToken("fontHeading", family)).toBe(true);
    expect(usableToken("fontBody", '"Noto Sans CJK JP", "ヒラギノ角ゴ", sans-serif')).toBe(true);
  });

  it.each([
    ["a data: image", "serif, url(data:image/svg+xml,<svg/>)"],
    ["a second declaration", "serif; background: url(x)"],
    ["an escape", "ser\\69 f"],
    ["a variable", "var(--chrome-font)"],
    ["an empty family", ", serif"],
    ["two strings in one family", "'A' 'B', serif"],
    ["a rule", "serif } body { color: red"],
    ["a control character", "serif\u0000"],
    ["a number", 12],
  ])("refuses %s as a font list", (_label, value) => {
    expect(usableToken("fontMono", value)).toBe(false);
  });

  it.each([
    ["baseSize", 6, true],
    ["baseSize", 16.5, true],
    ["baseSize", 72, true],
    ["baseSize", 5, false],
    ["baseSize", 1e9, false],
    ["baseSize", "16", false],
    ["baseSize", "16px; background: url(x)", false],
    ["measure", 20, true],
    ["measure", 200, true],
    ["measure", 201, false],
    ["radius", 0, true],
    ["radius", -1, false],
    ["radius", Number.NaN, false],
    ["radius", Number.POSITIVE_INFINITY, false],
  ] as const)("%s %j is usable: %j", (field, value, ok) => {
    expect(usableToken(field, value)).toBe(ok);
  });
});

describe("checkTokens", () => {
  it("keeps the usable values in order and names the rest with why", () => {
    const { tokens, dropped } = checkTokens({
      fontBody: "Charter, serif",
      fontHeading: "serif; x: y",
      baseSize: 500,
      bg: BOMB,
      text: "#3d3427",
      border: null,
      glow: "#fff",
    });
    expect(Object.entries(tokens)).toEqual([
      ["fontBody", "Charter, serif"],
      ["text", "#3d3427"],
    ]);
    expect(dropped).toEqual([
      { field: "fontHeading", reason: "not a font list" },
      { field: "baseSize", reason: "not a number from 6 to 72" },
      { field: "bg", reason: "not a colour" },
      { field: "glow", reason: "not a theme value" },
    ]);
    expect(droppedText(dropped)).toBe(
      "fontHeading (not a font list), baseSize (not a number from 6 to 72), bg (not a colour), " +
        "glow (not a theme value)",
    );
  });

  it("leaves a preset's tokens as they are", () => {
    const { tokens, dropped } = checkTokens(BUILTIN_THEMES[0]!.tokens);
    expect(tokens).toEqual(BUILTIN_THEMES[0]!.tokens);
    expect(Object.keys(tokens)).toEqual(Object.keys(BUILTIN_THEMES[0]!.tokens));
    expect(dropped).toEqual([]);
  });
});
