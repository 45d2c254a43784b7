// The stylesheet side of a theme: the rendered view's custom properties, the export's
// stylesheet and the shared JSON text.
import { laidOutFamilies } from "./fontFamilies";
import { FALLBACK_TOKENS, type ThemeTokenField, type ThemeTokens } from "./presets";
import { usableToken } from "./themeValues";

/** The rendered view's custom property for each token field, in property order. */
const VAR_FIELDS: readonly (readonly [string, ThemeTokenField, string])[] = [
  ["--doc-bg", "bg", ""],
  ["--doc-text", "text", ""],
  ["--doc-dim", "dim", ""],
  ["--doc-accent", "accent", ""],
  ["--doc-code-bg", "codeBg", ""],
  ["--doc-code-text", "codeText", ""],
  ["--doc-border", "border", ""],
  ["--doc-font-body", "fontBody", ""],
  ["--doc-font-heading", "fontHeading", ""],
  ["--doc-font-mono", "fontMono", ""],
  ["--doc-base-size", "baseSize", "px"],
  ["--doc-measure", "measure", "ch"],
  ["--doc-radius", "radius", "px"],
];

const FONT_FIELDS: ReadonlySet<ThemeTokenField> = new Set(["fontBody", "fontHeading", "fontMono"]);

/**
 * The custom properties that style the themed rendered view, for use as an inline style
 * (set through the CSSOM). A field the tokens lack, or hold a value of the wrong kind for
 * (themeValues.ts), sets no property, so the unthemed rule applies to it. Font lists are as
 * this machine lays them out (fontFamilies.ts).
 */
export function themeVars(tokens: ThemeTokens): Record<string, string> {
  const vars: Record<string, string> = {};
  for (const [prop, field, unit] of VAR_FIELDS) {
    const value: unknown = tokens[field];
    if (!usableToken(field, value)) continue;
    vars[prop] = FONT_FIELDS.has(field) ? laidOutFamilies(String(value)) : String(value) + unit;
  }
  return vars;
}

/**
 * A token as it may be written into the export's style element: a missing value, or one of
 * the wrong kind for its field (themeValues.ts), is replaced by the fallback.
 */
function cssToken(tokens: ThemeTokens, field: ThemeTokenField): string {
  const value: unknown = tokens[field];
  return String(usableToken(field, value) ? value : FALLBACK_TOKENS[field]);
}

/** The stylesheet of a themed export: begins and ends with a line break, no dark-mode block. */
export function themeCss(tokens: ThemeTokens): string {
  const t = (field: ThemeTokenField): string => cssToken(tokens, field);
  const rules: readonly (readonly [string, string])[] = [
    [
      "body",
      `margin: 0 auto; padding: 3rem 1.5rem 5rem; max-width: ${t("measure")}ch; font-family: ${t("fontBody")}; font-size: ${t("baseSize")}px; line-height: 1.7; color: ${t("text")}; background: ${t("bg")};`,
    ],
    ["h1, h2, h3, h4", `font-family: ${t("fontHeading")}; line-height: 1.3; margin: 1.8em 0 .6em;`],
    ["h1", `font-size: 1.7em; border-bottom: 1px solid ${t("border")}; padding-bottom: .3em;`],
    ["h2", "font-size: 1.35em;"],
    ["h3", "font-size: 1.12em;"],
    ["a", `color: ${t("accent")};`],
    [
      "code",
      `font-family: ${t("fontMono")}; font-size: .88em; background: ${t("codeBg")}; color: ${t("codeText")}; border-radius: ${t("radius")}px; padding: .12em .35em;`,
    ],
    [
      "pre",
      `background: ${t("codeBg")}; border: 1px solid ${t("border")}; border-radius: ${t("radius")}px; padding: .9rem 1.1rem; overflow-x: auto; line-height: 1.5;`,
    ],
    ["pre code", "background: none; padding: 0; font-size: .85em;"],
    [
      "blockquote",
      `margin: 1em 0; padding: .1em 1.1em; border-left: 3px solid ${t("accent")}; color: ${t("dim")};`,
    ],
    ["table", "border-collapse: collapse; display: block; overflow-x: auto;"],
    ["th, td", `border: 1px solid ${t("border")}; padding: .35em .8em;`],
    ["th", `background: ${t("codeBg")};`],
    ["img", "max-width: 100%;"],
    ["hr", `border: 0; border-top: 1px solid ${t("border")}; margin: 2.2em 0;`],
    [
      ".ivrel-plain",
      `white-space: pre-wrap; word-break: break-word; font-family: ${t("fontMono")}; font-size: .92em;`,
    ],
  ];
  return "\n" + rules.map(([sel, decls]) => `  ${sel} { ${decls} }\n`).join("");
}

/**
 * The share text of a theme: pretty JSON with two-space indent, `name` first, the token
 * fields in the order `tokens` holds them, and no line break at the end.
 */
export function themeShareText(name: string, tokens: ThemeTokens): string {
  return JSON.stringify({ name, tokens }, null, 2);
}
