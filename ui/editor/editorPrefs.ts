// The editor's preferences: line numbers, spelling and the preview beside the
// editor (all off until turned on), and where the divider between editor and
// preview stands. Stored in the page's storage; the host's View menu shows
// the toggles (see shell/menuToggles).
import type { MenuToggle } from "../shell/menuToggles";
import { clamp } from "../prefs";
import { readKey, writeKey, type KeyStorage } from "../storage";

export interface EditorPrefs {
  readonly lineNumbers: boolean;
  readonly spelling: boolean;
  readonly previewBeside: boolean;
  /** The share of the pane's width the editor takes beside the preview. */
  readonly split: number;
}

export type EditorToggle = "lineNumbers" | "spelling" | "previewBeside";

/** Each toggle's key in storage ("true" while on) and its item in the host's menu. */
export const EDITOR_TOGGLES: Readonly<Record<EditorToggle, { key: string; item: MenuToggle }>> = {
  lineNumbers: { key: "ivrel:lineNumbers", item: "line-numbers" },
  spelling: { key: "ivrel:spelling", item: "spelling" },
  previewBeside: { key: "ivrel:previewBeside", item: "preview-beside" },
};

export const SPLIT = { key: "ivrel:previewSplit", fallback: 0.5, min: 0.2, max: 0.8 } as const;

/** The toggle a menu item stands for, or null for another item. */
export function toggleOfItem(item: MenuToggle): EditorToggle | null {
  for (const [toggle, spec] of Object.entries(EDITOR_TOGGLES))
    if (spec.item === item) return toggle as EditorToggle;
  return null;
}

function readSplit(storage: KeyStorage | null): number {
  const n = Number(readKey(storage, SPLIT.key) ?? NaN);
  return Number.isFinite(n) && n > 0 ? clamp(n, SPLIT.min, SPLIT.max) : SPLIT.fallback;
}

/** The stored preferences: a toggle is on only for exactly "true"; a split out of range is clamped. */
export function readEditorPrefs(storage: KeyStorage | null): EditorPrefs {
  const on = (t: EditorToggle) => readKey(storage, EDITOR_TOGGLES[t].key) === "true";
  return {
    lineNumbers: on("lineNumbers"),
    spelling: on("spelling"),
    previewBeside: on("previewBeside"),
    split: readSplit(storage),
  };
}

/** `prefs` with `toggle` set to `on`, stored. */
export function withToggle(
  storage: KeyStorage | null,
  prefs: EditorPrefs,
  toggle: EditorToggle,
  on: boolean,
): EditorPrefs {
  writeKey(storage, EDITOR_TOGGLES[toggle].key, String(on));
  return { ...prefs, [toggle]: on };
}

/** `prefs` with the divider at `split` (clamped), stored. */
export function withSplit(
  storage: KeyStorage | null,
  prefs: EditorPrefs,
  split: number,
): EditorPrefs {
  const next = clamp(split, SPLIT.min, SPLIT.max);
  writeKey(storage, SPLIT.key, String(next));
  return { ...prefs, split: next };
}
