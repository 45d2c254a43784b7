// The one owner of the theme state: loads it at start, hands it out with the means to change
// it, and stores the selection and the custom list itself whenever they change.
import { useCallback, useEffect, useReducer, useRef } from "preact/hooks";
import type { Tone } from "../reader/status";
import { pageStorage, type KeyStorage } from "../platform/storage";
import type { Theme, ThemeTokens } from "./presets";
import {
  initialThemeState,
  saveCustomThemes,
  saveSelectedThemeId,
  type ThemeState,
} from "./themeStore";

/** The status message of a change that the storage refused; the change lasts for this page. */
export const THEME_NOT_SAVED = "Theme not saved — this page cannot store it.";

export interface ThemeOptions {
  /** Where the state is read from and stored. Default: the page's local storage. */
  readonly storage?: KeyStorage | null;
  /** The start values. Default: read from `storage` (custom list, selection, its working copy). */
  readonly start?: ThemeState;
}

/** The theme state as of this render, the means to change each value, and a live reader. */
export interface Themes extends Readonly<ThemeState> {
  setCustoms(customs: Theme[]): void;
  setSelectedId(id: string): void;
  /** Working values are never stored. */
  setWorking(working: ThemeTokens | null): void;
  /** The state as it is now, changes not yet rendered included: for flows that run later. */
  current(): ThemeState;
}

/**
 * Owns the theme state of the reader window; call it once, in the root view. After the first
 * render the loaded selection is written back; a refusal then is not reported, since nothing
 * the user chose is lost. Afterwards each change of the custom list or the selection is stored
 * once it has rendered. When the storage refuses, `say` shows {@link THEME_NOT_SAVED} once for
 * that change, with tone "warn"; the change stays in force for this page, and what was not
 * stored is tried again with the next change.
 */
export function useThemes(
  say: (text: string, tone: Tone) => void,
  options: ThemeOptions = {},
): Themes {
  const owner = useRef<{ storage: KeyStorage | null; state: ThemeState } | null>(null);
  if (owner.current === null) {
    const storage = options.storage === undefined ? pageStorage() : options.storage;
    owner.current = { storage, state: options.start ?? initialThemeState(storage) };
  }
  const [, rendered] = useReducer((n: number) => n + 1, 0);
  const sayNow = useRef(say);
  sayNow.current = say;

  const update = useCallback(<K extends keyof ThemeState>(key: K, value: ThemeState[K]) => {
    const held = owner.current!;
    if (held.state[key] === value) return;
    held.state = { ...held.state, [key]: value };
    rendered(0);
  }, []);
  const setCustoms = useCallback((list: Theme[]) => update("customs", list), [update]);
  const setSelectedId = useCallback((id: string) => update("selectedId", id), [update]);
  const setWorking = useCallback((w: ThemeTokens | null) => update("working", w), [update]);
  const current = useCallback(() => owner.current!.state, []);

  const state = owner.current.state;
  const { customs, selectedId } = state;
  // What storage holds as far as this page knows; null until the first write-back.
  const stored = useRef<{ customs: Theme[]; selectedId: string | null } | null>(null);
  useEffect(() => {
    const { storage } = owner.current!;
    const was = stored.current;
    if (was === null) {
      const kept = saveSelectedThemeId(selectedId, storage);
      stored.current = { customs, selectedId: kept ? selectedId : null };
      return;
    }
    // Both writes are tried; a change that touched both keys is reported once.
    let refused = false;
    if (customs !== was.customs) {
      if (saveCustomThemes(customs, storage)) was.customs = customs;
      else refused = true;
    }
    if (selectedId !== was.selectedId) {
      if (saveSelectedThemeId(selectedId, storage)) was.selectedId = selectedId;
      else refused = true;
    }
    if (refused) sayNow.current(THEME_NOT_SAVED, "warn");
  }, [customs, selectedId]);

  return { ...state, setCustoms, setSelectedId, setWorking, current };
}
