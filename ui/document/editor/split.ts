// Where the divider between the editor and the preview stands: the share of
// the width the editor takes, remembered in the page's storage.
import { clamp } from "../../platform/prefs";
import { readKey, writeKey, type KeyStorage } from "../../platform/storage";

export const SPLIT = { key: "ivrel:editor.split", fallback: 0.5, min: 0.2, max: 0.8 } as const;

/** The stored share; one out of range is clamped, one that is no number gives the middle. */
export function readSplit(storage: KeyStorage | null): number {
  const n = Number(readKey(storage, SPLIT.key) ?? NaN);
  return Number.isFinite(n) && n > 0 ? clamp(n, SPLIT.min, SPLIT.max) : SPLIT.fallback;
}

/** Stores `split`, clamped; answers what was stored. */
export function writeSplit(storage: KeyStorage | null, split: number): number {
  const next = clamp(split, SPLIT.min, SPLIT.max);
  writeKey(storage, SPLIT.key, String(next));
  return next;
}
