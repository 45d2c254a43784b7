// The editor's preferences as the reader window uses them: read once, stored
// on each change, and mirrored in the host's View menu, whose toggles change
// them too.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { listenToMenuToggles, setMenuToggle } from "../shell/menuToggles";
import { pageStorage } from "../storage";
import {
  EDITOR_TOGGLES,
  readEditorPrefs,
  toggleOfItem,
  withSplit,
  withToggle,
  type EditorPrefs,
  type EditorToggle,
} from "./editorPrefs";

export interface EditorPrefsHandle {
  readonly prefs: EditorPrefs;
  /** Turns `toggle` the other way (or to `on`). */
  readonly toggle: (toggle: EditorToggle, on?: boolean) => void;
  readonly setSplit: (split: number) => void;
}

export function useEditorPrefs(): EditorPrefsHandle {
  const [prefs, setPrefs] = useState(() => readEditorPrefs(pageStorage()));
  const latest = useRef(prefs);
  latest.current = prefs;

  const toggle = useCallback((which: EditorToggle, on?: boolean) => {
    const next = withToggle(pageStorage(), latest.current, which, on ?? !latest.current[which]);
    latest.current = next;
    setPrefs(next);
  }, []);
  const setSplit = useCallback((split: number) => {
    const next = withSplit(pageStorage(), latest.current, split);
    latest.current = next;
    setPrefs(next);
  }, []);

  useEffect(() => {
    const bridge = window.__IVREL__;
    if (!bridge) return;
    listenToMenuToggles(bridge, (item, on) => {
      const which = toggleOfItem(item);
      if (which) toggle(which, on);
    });
  }, [toggle]);

  // The menu's check marks, and with Check Spelling the engine's checker, follow the preferences.
  const sent = useRef<Partial<Record<EditorToggle, boolean>>>({});
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (!bridge) return;
    for (const which of Object.keys(EDITOR_TOGGLES) as EditorToggle[]) {
      if (sent.current[which] === prefs[which]) continue;
      sent.current[which] = prefs[which];
      setMenuToggle(bridge, EDITOR_TOGGLES[which].item, prefs[which]);
    }
  }, [prefs.lineNumbers, prefs.spelling, prefs.previewBeside]);

  return useMemo(() => ({ prefs, toggle, setSplit }), [prefs, toggle, setSplit]);
}
