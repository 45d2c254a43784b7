// Theme records and the fixed theme data: token types, font stacks, base values, the five
// presets, the panel's colour fields and the stand-ins for fields a theme lacks.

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
