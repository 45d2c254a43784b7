// The theme state and its stored form: the custom list and the selection under their keys,
// custom ids, and the working values and name that follow from a selection.
import { pageStorage, readKey, writeKey, type KeyStorage } from "../platform/storage";
import { BUILTIN_THEMES, copyTokens, type Theme, type ThemeTokens } from "./presets";
import { checkTokens } from "./themeValues";

/** The selection value meaning "no theme": the standard output. No theme record carries it. */
export const DEFAULT_THEME_ID = "default";

/** Local-storage key of the custom theme list (compact JSON array). */
export const THEMES_KEY = "ivrel:themes";
/** Local-storage key of the selected theme id (plain text). */
export const SELECTED_THEME_KEY = "ivrel:doc-theme";

/**
 * The stored custom themes. Unusable storage gives the empty list; from a stored array only
 * objects with a truthy `id` and an object for `tokens` are kept, in order and otherwise as
 * stored, except that their tokens keep only the values of the right kind for their fields
 * (themeValues.ts) and a name that is not text is none. Never throws.
 */
export function loadCustomThemes(storage: KeyStorage | null = pageStorage()): Theme[] {
  const raw = readKey(storage, THEMES_KEY);
  if (!raw) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const themes: Theme[] = [];
  for (const item of parsed as unknown[]) {
    if (typeof item !== "object" || item === null) continue;
    const record = item as { id?: unknown; name?: unknown; tokens?: unknown };
    if (!record.id || typeof record.tokens !== "object" || record.tokens === null) continue;
    const name = typeof record.name === "string" ? record.name : "";
    themes.push({ ...record, name, tokens: checkTokens(record.tokens).tokens } as Theme);
  }
  return themes;
}

/**
 * Replaces the stored custom theme list with `themes` as compact JSON. Answers whether it was
 * stored: false when the storage is missing or refuses the write.
 */
export function saveCustomThemes(
  themes: readonly Theme[],
  storage: KeyStorage | null = pageStorage(),
): boolean {
  return writeKey(storage, THEMES_KEY, JSON.stringify(themes));
}

/** The stored selection, or "default" when nothing is stored or the storage cannot be read. */
export function loadSelectedThemeId(storage: KeyStorage | null = pageStorage()): string {
  return readKey(storage, SELECTED_THEME_KEY) ?? DEFAULT_THEME_ID;
}

/**
 * Stores the selection as plain text. Answers whether it was stored: false when the storage is
 * missing or refuses the write.
 */
export function saveSelectedThemeId(
  id: string,
  storage: KeyStorage | null = pageStorage(),
): boolean {
  return writeKey(storage, SELECTED_THEME_KEY, id);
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

/**
 * The theme state: the custom themes in stored order, the selected id (or "default"), and the
 * working values that the rendered view and the export use (none while "default" is selected).
 */
export interface ThemeState {
  customs: Theme[];
  selectedId: string;
  working: ThemeTokens | null;
}

/** The start values of the theme state, read from storage. */
export function initialThemeState(storage: KeyStorage | null = pageStorage()): ThemeState {
  const customs = loadCustomThemes(storage);
  const selectedId = loadSelectedThemeId(storage);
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
