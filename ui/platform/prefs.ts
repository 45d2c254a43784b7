// Persisted preferences: UI mode, document zoom and tree width in local storage.
import { readKey, writeKey, type KeyStorage } from "./storage";

export type UiMode = "dark" | "light";

export const ZOOM = { key: "ivrel:zoom", fallback: 100, min: 60, max: 240 } as const;
export const TREE_W = { key: "ivrel:treeW", fallback: 260, min: 160, max: 640 } as const;
export const THEME_KEY = "ivrel:theme";
/** Web images load in every document, not only after "Load" ("true" or absent). */
export const REMOTE_IMAGES_KEY = "ivrel:remoteImages";
/** Web images may come over plain http too ("true" or absent). */
export const HTTP_IMAGES_KEY = "ivrel:httpImages";
export const OUTLINE_KEY = "ivrel:outline";

export const EXTENDED_KEY = "ivrel:extendedMarkdown";
/** Single-key navigation in the document view: on unless stored as "false". */
export const SINGLE_KEYS_KEY = "ivrel:singleKeys";

/** Whether Markdown renders with the extended renderer: on unless stored as "off". */
export function readExtended(storage: KeyStorage | null): boolean {
  return readKey(storage, EXTENDED_KEY) !== "off";
}

export interface Prefs {
  readonly theme: UiMode;
  readonly zoom: number;
  readonly treeW: number;
  /** Load web images without asking; false when absent. */
  readonly remoteImages?: boolean;
  /** Allow web images over plain http; false when absent. */
  readonly httpImages?: boolean;
  /** Whether the outline shows beside the document. */
  readonly outline: boolean;
  /** Whether single keys move through the document; true when absent. */
  readonly singleKeys?: boolean;
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

const DECIMAL = /^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$/;

function readNumber(
  storage: KeyStorage | null,
  spec: { key: string; fallback: number; min: number; max: number },
): number {
  const stored = readKey(storage, spec.key);
  if (stored === null || !DECIMAL.test(stored)) return spec.fallback;
  const n = Number(stored);
  if (n === 0 || !Number.isFinite(n)) return spec.fallback;
  return clamp(n, spec.min, spec.max);
}

/**
 * Reads the preferences. The mode is "light" only for exactly "light"; the
 * outline shows only for exactly "true"; numbers that are absent, empty, not
 * decimal or zero give the default, others are clamped into range with
 * fractions kept; single keys are on unless stored as exactly "false".
 * Unreadable storage gives defaults.
 */
export function readPrefs(storage: KeyStorage | null): Prefs {
  return {
    theme: readKey(storage, THEME_KEY) === "light" ? "light" : "dark",
    zoom: readNumber(storage, ZOOM),
    treeW: readNumber(storage, TREE_W),
    remoteImages: readKey(storage, REMOTE_IMAGES_KEY) === "true",
    httpImages: readKey(storage, HTTP_IMAGES_KEY) === "true",
    outline: readKey(storage, OUTLINE_KEY) === "true",
    singleKeys: readKey(storage, SINGLE_KEYS_KEY) !== "false",
  };
}

/**
 * Stores a value as its text. A storage that refuses the write is left alone: the preference
 * simply does not persist, and nothing is reported.
 */
export function writePref(storage: KeyStorage | null, key: string, value: string | number): void {
  writeKey(storage, key, String(value));
}

/** The zoom after one shortcut step, clamped; float noise from fractional zooms is rounded off. */
export function stepZoom(zoom: number, step: "in" | "out" | "reset"): number {
  if (step === "reset") return ZOOM.fallback;
  const next = clamp(zoom + (step === "in" ? 10 : -10), ZOOM.min, ZOOM.max);
  return Math.round(next * 1e6) / 1e6;
}
