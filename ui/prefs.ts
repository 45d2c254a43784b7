// Persisted preferences: UI mode, document zoom and tree width in local storage.

export type UiMode = "dark" | "light";

export const ZOOM = { key: "ivrel:zoom", fallback: 100, min: 60, max: 240 } as const;
export const TREE_W = { key: "ivrel:treeW", fallback: 260, min: 160, max: 640 } as const;
export const THEME_KEY = "ivrel:theme";

export interface Prefs {
  readonly theme: UiMode;
  readonly zoom: number;
  readonly treeW: number;
}

/** The subset of `Storage` the preferences use. */
export type PrefsStorage = Pick<Storage, "getItem" | "setItem">;

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

const DECIMAL = /^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$/;

function readNumber(
  storage: PrefsStorage,
  spec: { key: string; fallback: number; min: number; max: number },
): number {
  const stored = storage.getItem(spec.key);
  if (stored === null || !DECIMAL.test(stored)) return spec.fallback;
  const n = Number(stored);
  if (n === 0 || !Number.isFinite(n)) return spec.fallback;
  return clamp(n, spec.min, spec.max);
}

/**
 * Reads the three preferences. The mode is "light" only for exactly "light";
 * numbers that are absent, empty, not decimal or zero give the default, others
 * are clamped into range with fractions kept. Unreadable storage gives defaults.
 */
export function readPrefs(storage: PrefsStorage | null): Prefs {
  try {
    if (storage) {
      return {
        theme: storage.getItem(THEME_KEY) === "light" ? "light" : "dark",
        zoom: readNumber(storage, ZOOM),
        treeW: readNumber(storage, TREE_W),
      };
    }
  } catch {
    // Storage refused (disabled or sandboxed): defaults below.
  }
  return { theme: "dark", zoom: ZOOM.fallback, treeW: TREE_W.fallback };
}

/** Stores a value as its text; a storage that refuses the write is left alone. */
export function writePref(storage: PrefsStorage | null, key: string, value: string | number): void {
  try {
    storage?.setItem(key, String(value));
  } catch {
    // Full or unavailable storage: the preference simply does not persist.
  }
}

/** The page's local storage, or null where touching it throws. */
export function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The zoom after one shortcut step, clamped; float noise from fractional zooms is rounded off. */
export function stepZoom(zoom: number, step: "in" | "out" | "reset"): number {
  if (step === "reset") return ZOOM.fallback;
  const next = clamp(zoom + (step === "in" ? 10 : -10), ZOOM.min, ZOOM.max);
  return Math.round(next * 1e6) / 1e6;
}
