// The one owner of the theme state: loads it at start, hands it out with the means to change
// it, and stores the selection and the custom list itself whenever they change.
import { useCallback, useEffect, useReducer, useRef } from "preact/hooks";
import type { Tone } from "../status";
import { pageStorage, type KeyStorage } from "../storage";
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
 * Owns the theme state of the reader window; call it once, in the root view. The loaded
 * selection is written back after the first render (a refusal then is not reported: nothing
 * the user chose is lost). Afterwards each change of the custom list or the selection is
 * stored once it has rendered; when the storage refuses, `say` shows {@link THEME_NOT_SAVED}
 * once for that change with tone "warn", and the change stays in force for this page.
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

  const update = useCallback((change: Partial<ThemeState>) => {
    const held = owner.current!;
    const next = { ...held.state, ...change };
    const s = held.state;
    if (
      next.customs === s.customs &&
      next.selectedId === s.selectedId &&
      next.working === s.working
    )
      return;
    held.state = next;
    rendered(0);
  }, []);
  const setCustoms = useCallback((customs: Theme[]) => update({ customs }), [update]);
  const setSelectedId = useCallback((selectedId: string) => update({ selectedId }), [update]);
  const setWorking = useCallback((working: ThemeTokens | null) => update({ working }), [update]);
  const current = useCallback(() => owner.current!.state, []);

  const state = owner.current.state;
  const { customs, selectedId } = state;
  const written = useRef<{ customs: Theme[]; selectedId: string } | null>(null);
  useEffect(() => {
    const { storage } = owner.current!;
    const last = written.current;
    written.current = { customs, selectedId };
    if (last === null) {
      saveSelectedThemeId(selectedId, storage);
      return;
    }
    // Both writes are tried; a change that touched both keys is reported once.
    const listStored = customs === last.customs || saveCustomThemes(customs, storage);
    const idStored = selectedId === last.selectedId || saveSelectedThemeId(selectedId, storage);
    if (!listStored || !idStored) sayNow.current(THEME_NOT_SAVED, "warn");
  }, [customs, selectedId]);

  return { ...state, setCustoms, setSelectedId, setWorking, current };
}
