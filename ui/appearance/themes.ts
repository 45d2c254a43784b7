// Document themes: token records, the presets and font stacks, their stored form, and the
// builders that turn tokens into the rendered view's custom properties and an export stylesheet.

/**
 * The values of one document theme. The presets carry all thirteen fields; a theme imported
 * from shared JSON carries only the fields that the JSON held (only `bg` is required there),
 * so every reader of these fields must allow for a missing one.
 *
 * Field order matters: shared theme text lists the fields in the order the object holds them,
 * and every preset (and every theme tuned from one) holds them in this order.
 */
export interface ThemeTokens {
  fontBody?: string;
  fontHeading?: string;
  fontMono?: string;
  baseSize?: number;
  measure?: number;
  radius?: number;
  bg?: string;
  text?: string;
  dim?: string;
  accent?: string;
  codeBg?: string;
  codeText?: string;
  border?: string;
}

/** A field name of {@link ThemeTokens}. */
export type ThemeTokenField = keyof ThemeTokens;

/** The seven colour fields of a theme. */
export type ThemeColorField = "bg" | "text" | "dim" | "accent" | "codeBg" | "codeText" | "border";

/** One theme: a preset (`builtin` true) or a custom theme made in the theme panel. */
export interface Theme {
  id: string;
  name: string;
  builtin?: boolean;
  tokens: ThemeTokens;
}

/** A preset: carries every token field. */
export interface BuiltinTheme extends Theme {
  readonly builtin: true;
  readonly tokens: Readonly<Required<ThemeTokens>>;
}

/** The selection value meaning "no theme": the standard output. No theme record carries it. */
export const DEFAULT_THEME_ID = "default";

/** Local-storage key of the custom theme list (compact JSON array). */
export const THEMES_KEY = "ivrel:themes";
/** Local-storage key of the selected theme id (plain text). */
export const SELECTED_THEME_KEY = "ivrel:doc-theme";

export interface FontStack {
  readonly name: string;
  readonly family: string;
}

/** The font choices of the theme panel, in the order the panel offers them. */
export const FONT_STACKS: readonly FontStack[] = Object.freeze([
  {
    name: "System sans",
    family: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
  },
  {
    name: "Humanist sans",
    family:
      "Seravek, 'Gill Sans Nova', Ubuntu, Calibri, 'DejaVu Sans', source-sans-pro, sans-serif",
  },
  {
    name: "Classic serif",
    family: "'Iowan Old Style', 'Palatino Linotype', 'URW Palladio L', P052, serif",
  },
  {
    name: "Transitional serif",
    family: "Charter, 'Bitstream Charter', 'Sitka Text', Cambria, serif",
  },
  {
    name: "Slab serif",
    family: "Rockwell, 'Rockwell Nova', 'Roboto Slab', 'DejaVu Serif', 'Sitka Small', serif",
  },
  {
    name: "Didone",
    family: "Didot, 'Bodoni MT', 'Noto Serif Display', 'URW Palladio L', P052, Sylfaen, serif",
  },
  {
    name: "Rounded",
    family:
      "ui-rounded, 'Hiragino Maru Gothic ProN', Quicksand, Comfortaa, Manjari, 'Arial Rounded MT', Calibri, source-sans-pro, sans-serif",
  },
  {
    name: "Monospace",
    family:
      "ui-monospace, 'Cascadia Code', 'Source Code Pro', Menlo, Consolas, 'DejaVu Sans Mono', monospace",
  },
]);

function stack(name: string): string {
  const found = FONT_STACKS.find((s) => s.name === name);
  if (!found) throw new Error(`unknown font stack ${name}`);
  return found.family;
}

/** The font list of the named stack, or undefined for a name that is not in the table. */
export function fontStackFamily(name: string): string | undefined {
  return FONT_STACKS.find((s) => s.name === name)?.family;
}

/**
 * The name of the first font stack whose list equals `family` exactly; "System sans" when none
 * does (a list from an imported theme), so the panel's select always shows a valid choice.
 */
export function fontStackName(family: string | undefined): string {
  return FONT_STACKS.find((s) => s.family === family)?.name ?? "System sans";
}

/** The non-colour token fields. */
export type BaseTokenField =
  "fontBody" | "fontHeading" | "fontMono" | "baseSize" | "measure" | "radius";

/** The non-colour values every preset starts from. */
export const BASE_TOKENS: Readonly<Pick<Required<ThemeTokens>, BaseTokenField>> = Object.freeze({
  fontBody: stack("System sans"),
  fontHeading: stack("System sans"),
  fontMono: stack("Monospace"),
  baseSize: 16,
  measure: 72,
  radius: 6,
});

function preset(
  id: string,
  name: string,
  tokens: Pick<Required<ThemeTokens>, ThemeColorField> & Partial<Pick<ThemeTokens, BaseTokenField>>,
): BuiltinTheme {
  // Spreading BASE_TOKENS first fixes the field order; overrides keep their slot.
  const all: Required<ThemeTokens> = { ...BASE_TOKENS, ...tokens };
  return Object.freeze({ id, name, builtin: true as const, tokens: Object.freeze(all) });
}

/** The five presets, in swatch order. Frozen: the working values are always copies. */
export const BUILTIN_THEMES: readonly BuiltinTheme[] = Object.freeze([
  preset("parchment", "Parchment", {
    fontBody: stack("Transitional serif"),
    fontHeading: stack("Classic serif"),
    baseSize: 17,
    measure: 66,
    bg: "#f6efdf",
    text: "#3d3427",
    dim: "#7a6f5c",
    accent: "#8a5a2b",
    codeBg: "#ece2cb",
    codeText: "#4a3f2e",
    border: "#d9cbab",
  }),
  preset("night-ivrel", "Night Ivrel", {
    bg: "#101418",
    text: "#c9d1d9",
    dim: "#7c8797",
    accent: "#8fb4a8",
    codeBg: "#1d2127",
    codeText: "#c8cdd6",
    border: "#272c34",
  }),
  preset("terminal", "Terminal", {
    fontBody: stack("Monospace"),
    fontHeading: stack("Monospace"),
    baseSize: 15,
    measure: 84,
    radius: 0,
    bg: "#0a0f0a",
    text: "#9ece9e",
    dim: "#5a7a5a",
    accent: "#c3e88d",
    codeBg: "#111a11",
    codeText: "#b8e0b8",
    border: "#1e2f1e",
  }),
  preset("newsprint", "Newsprint", {
    fontBody: stack("Classic serif"),
    fontHeading: stack("Slab serif"),
    baseSize: 17,
    measure: 62,
    bg: "#fbfaf7",
    text: "#1c1c1c",
    dim: "#5c5c5c",
    accent: "#8b0000",
    codeBg: "#f0efe9",
    codeText: "#333333",
    border: "#d5d3cb",
  }),
  preset("blueprint", "Blueprint", {
    fontBody: stack("Humanist sans"),
    fontHeading: stack("Rounded"),
    measure: 70,
    bg: "#0e2a47",
    text: "#cfe3f5",
    dim: "#7fa3c4",
    accent: "#ffd166",
    codeBg: "#0a2138",
    codeText: "#bcd9f0",
    border: "#1d426a",
  }),
]);

/** The colour fields the theme panel edits, in grid order, with their captions. */
export const THEME_COLOR_FIELDS: readonly {
  readonly field: ThemeColorField;
  readonly caption: string;
}[] = Object.freeze([
  { field: "bg", caption: "Background" },
  { field: "text", caption: "Text" },
  { field: "dim", caption: "Muted" },
  { field: "accent", caption: "Accent" },
  { field: "codeBg", caption: "Code background" },
  { field: "codeText", caption: "Code text" },
  { field: "border", caption: "Borders" },
]);

const NIGHT_TOKENS: Readonly<Required<ThemeTokens>> = BUILTIN_THEMES[1]!.tokens;

/**
 * What stands in for a token field that a theme lacks wherever a value must be shown or
 * written (the export stylesheet, the panel's controls): the base value, or for a colour the
 * Night Ivrel preset's. The rendered view instead sets no property for a missing field.
 */
export const FALLBACK_TOKENS: Readonly<Required<ThemeTokens>> = Object.freeze({
  ...NIGHT_TOKENS,
  ...BASE_TOKENS,
});

/** A private deep copy of a theme's tokens, field order kept. */
export function copyTokens(tokens: ThemeTokens): ThemeTokens {
  return structuredClone(tokens);
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Reading the property itself throws where storage is disabled.
    return null;
  }
}

function readKey(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/**
 * The stored custom themes. Unusable storage gives the empty list; from a stored array only
 * elements with a truthy `id` and `tokens` are kept, in order and otherwise as stored. Never
 * throws.
 */
export function loadCustomThemes(): Theme[] {
  const raw = readKey(THEMES_KEY);
  if (!raw) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter((item: unknown): item is Theme => {
    if (typeof item !== "object" || item === null) return false;
    const record = item as { id?: unknown; tokens?: unknown };
    return Boolean(record.id) && Boolean(record.tokens);
  });
}

/** Replaces the stored custom theme list. A refused write is not handled here. */
export function saveCustomThemes(themes: readonly Theme[]): void {
  localStorage.setItem(THEMES_KEY, JSON.stringify(themes));
}

/** The stored selection, or "default" when nothing is stored. */
export function loadSelectedThemeId(): string {
  return readKey(SELECTED_THEME_KEY) ?? DEFAULT_THEME_ID;
}

/** Stores the selection as plain text. A refused write is not handled here. */
export function saveSelectedThemeId(id: string): void {
  localStorage.setItem(SELECTED_THEME_KEY, id);
}

/**
 * The id a custom theme of this name is stored under. Names differing only in case, spacing
 * or punctuation share an id, so saving one replaces the other.
 */
export function customThemeId(name: string): string {
  return "custom-" + name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
}

/** The first theme, presets before customs, whose id is `id`. */
export function findTheme(customs: readonly Theme[], id: string): Theme | undefined {
  return BUILTIN_THEMES.find((t) => t.id === id) ?? customs.find((t) => t.id === id);
}

/**
 * The working values for selecting `id`: none for "default" or an id no theme carries, else a
 * deep copy of that theme's tokens.
 */
export function workingFor(customs: readonly Theme[], id: string): ThemeTokens | null {
  if (id === DEFAULT_THEME_ID) return null;
  const theme = findTheme(customs, id);
  return theme ? copyTokens(theme.tokens) : null;
}

/** The reader window's theme state. */
export interface ThemeState {
  customs: Theme[];
  selectedId: string;
  working: ThemeTokens | null;
}

/** The start values of the theme state, read from storage. */
export function initialThemeState(): ThemeState {
  const customs = loadCustomThemes();
  const selectedId = loadSelectedThemeId();
  return { customs, selectedId, working: workingFor(customs, selectedId) };
}

/**
 * The name of the active theme while working values are present: the selected theme's name,
 * or "custom" when no theme has that id or it has no name. Null while there are none.
 */
export function activeThemeName(
  customs: readonly Theme[],
  selectedId: string,
  working: ThemeTokens | null | undefined,
): string | null {
  if (!working) return null;
  return findTheme(customs, selectedId)?.name || "custom";
}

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

/**
 * The custom properties that style the themed rendered view, for use as an inline style
 * (set through the CSSOM). A field the tokens lack sets no property, so the unthemed rule
 * applies to it.
 */
export function themeVars(tokens: ThemeTokens): Record<string, string> {
  const vars: Record<string, string> = {};
  for (const [prop, field, unit] of VAR_FIELDS) {
    const value: unknown = tokens[field];
    if (value === undefined || value === null) continue;
    vars[prop] = String(value) + unit;
  }
  return vars;
}

/**
 * A token as it may be written into the export's style element. A missing or unusable value,
 * or one holding "<" (which could close the style element), is replaced by the fallback.
 */
function cssToken(tokens: ThemeTokens, field: ThemeTokenField): string {
  const value: unknown = tokens[field];
  if ((typeof value === "string" && !value.includes("<")) || typeof value === "number") {
    return String(value);
  }
  return String(FALLBACK_TOKENS[field]);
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
