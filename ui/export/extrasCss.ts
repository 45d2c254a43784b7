// The stylesheet an export of an extended document carries besides its own:
// token colours, alerts with their icons, footnotes, math and task lists, in
// the palette of the rendered view (light, with a dark-mode block) or derived
// from a document theme's tokens as the view derives them. extras.css holds
// the view's side of the same rules.
import type { ThemeTokens } from "../appearance/presets";
import { FALLBACK_TOKENS, type ThemeTokenField } from "../appearance/presets";

/** The alerts' icons (masks), as extras.css holds them. */
export const ALERT_ICONS: Readonly<Record<string, string>> = {
  note: `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E%3Cpath fill-rule='evenodd' d='M8 0a8 8 0 1 1 0 16A8 8 0 0 1 8 0Zm0 1.5a6.5 6.5 0 1 0 0 13 6.5 6.5 0 0 0 0-13ZM7 7h2v5H7Zm0-3h2v2H7Z'/%3E%3C/svg%3E")`,
  tip: `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E%3Cpath fill-rule='evenodd' d='M8 0a5.5 5.5 0 0 1 3.3 9.9c-.5.4-.8.9-.8 1.4V12h-5v-.7c0-.5-.3-1-.8-1.4A5.5 5.5 0 0 1 8 0Zm0 1.5a4 4 0 0 0-2.4 7.2c.8.6 1.3 1.4 1.4 2.3h2c.1-.9.6-1.7 1.4-2.3A4 4 0 0 0 8 1.5ZM5.5 13h5v1.2a1.8 1.8 0 0 1-1.8 1.8H7.3a1.8 1.8 0 0 1-1.8-1.8Z'/%3E%3C/svg%3E")`,
  important: `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E%3Cpath fill-rule='evenodd' d='M2 1h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H7l-4 3v-3H2a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2Zm0 1.5a.5.5 0 0 0-.5.5v8a.5.5 0 0 0 .5.5h2.5v1.5l2-1.5H14a.5.5 0 0 0 .5-.5V3a.5.5 0 0 0-.5-.5ZM7 4h2v4H7Zm0 5h2v1.5H7Z'/%3E%3C/svg%3E")`,
  warning: `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E%3Cpath fill-rule='evenodd' d='M8 .5 16 15H0Zm0 3.1L2.5 13.5h11ZM7 6h2v4H7Zm0 5h2v1.5H7Z'/%3E%3C/svg%3E")`,
  caution: `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E%3Cpath fill-rule='evenodd' d='M4.7 0h6.6L16 4.7v6.6L11.3 16H4.7L0 11.3V4.7Zm.6 1.5L1.5 5.3v5.4l3.8 3.8h5.4l3.8-3.8V5.3l-3.8-3.8ZM7 4h2v5H7Zm0 6h2v2H7Z'/%3E%3C/svg%3E")`,
};

/** Token and alert colours of the rendered view, by mode. */
export const PALETTE = {
  light: {
    "syn-keyword": "#a23b8a",
    "syn-string": "#3d7a2a",
    "syn-number": "#9a5b00",
    "syn-comment": "#6b7280",
    "syn-title": "#1f5fa8",
    "syn-type": "#18766b",
    "syn-attr": "#8a5a14",
    "syn-meta": "#5b6470",
    "syn-deletion": "#c2302b",
    "syn-addition": "#1f7a35",
    "alert-note": "#0b63c5",
    "alert-tip": "#1f7a35",
    "alert-important": "#7548d0",
    "alert-warning": "#9a6700",
    "alert-caution": "#c2302b",
  },
  dark: {
    "syn-keyword": "#d08ec0",
    "syn-string": "#9cc38a",
    "syn-number": "#d7a65f",
    "syn-comment": "#6f7a89",
    "syn-title": "#7fb3e6",
    "syn-type": "#6cc4b8",
    "syn-attr": "#c9a26b",
    "syn-meta": "#8f9aab",
    "syn-deletion": "#e8605a",
    "syn-addition": "#4caf64",
    "alert-note": "#4d94e8",
    "alert-tip": "#4caf64",
    "alert-important": "#a080e8",
    "alert-warning": "#cf9a2e",
    "alert-caution": "#e8605a",
  },
} as const;

type Palette = Readonly<Record<string, string>>;

function vars(palette: Palette): string {
  return Object.entries(palette)
    .map(([name, value]) => `--${name}: ${value};`)
    .join(" ");
}

/** The rules, over the custom properties of a palette. */
function rules(): string {
  const alerts = Object.entries(ALERT_ICONS)
    .map(
      ([kind, icon]) =>
        `  .markdown-alert-${kind} { --alert: var(--alert-${kind}); --alert-icon: ${icon}; }\n`,
    )
    .join("");
  return (
    "  .hljs-keyword, .hljs-built_in, .hljs-selector-tag, .hljs-literal, .hljs-doctag { color: var(--syn-keyword); }\n" +
    "  .hljs-string, .hljs-regexp, .hljs-char, .hljs-template-tag, .hljs-template-variable { color: var(--syn-string); }\n" +
    "  .hljs-number, .hljs-symbol, .hljs-bullet, .hljs-variable.language_ { color: var(--syn-number); }\n" +
    "  .hljs-comment, .hljs-quote { color: var(--syn-comment); font-style: italic; }\n" +
    "  .hljs-title, .hljs-section, .hljs-name { color: var(--syn-title); }\n" +
    "  .hljs-type, .hljs-title.class_, .hljs-selector-class, .hljs-selector-id { color: var(--syn-type); }\n" +
    "  .hljs-attr, .hljs-attribute, .hljs-property, .hljs-params { color: var(--syn-attr); }\n" +
    "  .hljs-meta, .hljs-subst, .hljs-operator { color: var(--syn-meta); }\n" +
    "  .hljs-deletion { color: var(--syn-deletion); }\n" +
    "  .hljs-addition { color: var(--syn-addition); }\n" +
    "  .markdown-alert { margin: 1em 0; padding: .4em 1.1em; border-left: 3px solid var(--alert); }\n" +
    "  .markdown-alert-title { display: flex; align-items: center; gap: .5em; margin: .3em 0 .4em; font-weight: 600; color: var(--alert); }\n" +
    '  .markdown-alert-title::before { content: ""; width: 1em; height: 1em; flex: none; background: currentColor; mask: var(--alert-icon) center / contain no-repeat; -webkit-mask: var(--alert-icon) center / contain no-repeat; }\n' +
    alerts +
    '  sup a[href^="#footnote-"] { text-decoration: none; padding: 0 .1em; }\n' +
    "  .footnotes { margin-top: 3em; padding-top: .6em; border-top: 1px solid; font-size: .9em; }\n" +
    "  .footnotes h2 { font-size: 1em; margin: .5em 0; }\n" +
    '  math { font-family: "STIX Two Math", "Latin Modern Math", "DejaVu Math TeX Gyre", math; font-size: 1.1em; }\n' +
    '  .katex-display, math[display="block"] { display: block; margin: 1em 0; overflow-x: auto; overflow-y: hidden; }\n' +
    "  .katex-error { color: var(--syn-deletion); font-family: ui-monospace, Menlo, monospace; font-size: .87em; }\n" +
    "  .ivrel-diagram { margin: 1em 0; overflow-x: auto; }\n" +
    "  .ivrel-diagram img { max-width: 100%; height: auto; }\n" +
    '  li:has(> input[type="checkbox"]:first-child) { list-style: none; }\n' +
    '  li > input[type="checkbox"]:first-child { margin: 0 .45em 0 -1.4em; vertical-align: middle; }\n' +
    '  li > input[type="checkbox"]:first-child:has(+ p) { float: left; margin-top: .3em; }\n'
  );
}

/** A token's value as it may stand in a stylesheet, else the fallback. */
function token(tokens: ThemeTokens, field: ThemeTokenField): string {
  const value: unknown = tokens[field];
  if (typeof value === "string" && !/[<;{}]/.test(value)) return value;
  return String(FALLBACK_TOKENS[field]);
}

/**
 * The extras' stylesheet of an export: the view's palette (light, and dark
 * for a reader in dark mode), or with `working` the colours derived from the
 * theme's tokens as the view derives them.
 */
export function exportExtrasCss(working: ThemeTokens | null): string {
  if (!working) {
    return (
      `\n  :root { ${vars(PALETTE.light)} }\n` +
      `  @media (prefers-color-scheme: dark) { :root { ${vars(PALETTE.dark)} } }\n` +
      rules()
    );
  }
  const accent = token(working, "accent");
  const dim = token(working, "dim");
  const text = token(working, "text");
  const code = token(working, "codeText");
  const derived: Palette = {
    ...PALETTE.light,
    "syn-keyword": accent,
    "syn-comment": dim,
    "syn-string": `color-mix(in srgb, ${accent} 45%, ${code})`,
    "syn-title": `color-mix(in srgb, ${accent} 70%, ${text})`,
    "syn-number": `color-mix(in srgb, ${accent} 30%, ${dim})`,
    "syn-type": `color-mix(in srgb, ${accent} 55%, ${dim})`,
    "syn-attr": `color-mix(in srgb, ${text} 60%, ${accent})`,
    "syn-meta": dim,
  };
  return `\n  :root { ${vars(derived)} }\n` + rules();
}
