// The editor's preferences: line numbers, spelling and the preview beside the
// editor, all off until turned on. Stored in the page's storage; the host's
// View menu shows them (see shell/menuToggles), by the same names.
import type { MenuToggle } from "../../shell/menuToggles";
import { readKey, writeKey, type KeyStorage } from "../../platform/storage";

export type EditorToggle = Extract<MenuToggle, "line-numbers" | "spelling" | "preview-beside">;

export const EDITOR_TOGGLES: readonly EditorToggle[] = [
  "line-numbers",
  "spelling",
  "preview-beside",
];

export type EditorPrefs = Readonly<Record<EditorToggle, boolean>>;

/** Where a toggle is stored ("true" while on). */
export const prefKey = (toggle: EditorToggle) => `ivrel:editor.${toggle}`;

/** Whether a menu item is one of the editor's toggles. */
export function isEditorToggle(item: MenuToggle): item is EditorToggle {
  return (EDITOR_TOGGLES as readonly string[]).includes(item);
}

/** The stored preferences: a toggle is on only for exactly "true". */
export function readEditorPrefs(storage: KeyStorage | null): EditorPrefs {
  const on = (t: EditorToggle) => readKey(storage, prefKey(t)) === "true";
  return {
    "line-numbers": on("line-numbers"),
    spelling: on("spelling"),
    "preview-beside": on("preview-beside"),
  };
}

/** `prefs` with `toggle` set to `on`, stored. */
export function withToggle(
  storage: KeyStorage | null,
  prefs: EditorPrefs,
  toggle: EditorToggle,
  on: boolean,
): EditorPrefs {
  writeKey(storage, prefKey(toggle), String(on));
  return { ...prefs, [toggle]: on };
}
