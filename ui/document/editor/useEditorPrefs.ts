// The editor's preferences as the reader window uses them: read once, stored
// on each change, and mirrored in the host's View menu, whose toggles change
// them too.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { listenToMenuToggles, setMenuToggle } from "../../shell/menuToggles";
import { pageStorage } from "../../platform/storage";
import {
  EDITOR_TOGGLES,
  isEditorToggle,
  readEditorPrefs,
  withToggle,
  type EditorPrefs,
  type EditorToggle,
} from "./editorPrefs";

/** The preferences, and a toggle's change (to `on`, else the other way). */
export function useEditorPrefs(): [EditorPrefs, (toggle: EditorToggle, on?: boolean) => void] {
  const [prefs, setPrefs] = useState(() => readEditorPrefs(pageStorage()));
  const latest = useRef(prefs);
  const toggle = useCallback((which: EditorToggle, on?: boolean) => {
    latest.current = withToggle(pageStorage(), latest.current, which, on ?? !latest.current[which]);
    setPrefs(latest.current);
  }, []);

  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) listenToMenuToggles(bridge, (item, on) => isEditorToggle(item) && toggle(item, on));
  }, []);

  // The menu's check marks (and with Check Spelling, the engine's checker) follow.
  const sent = useRef<Partial<EditorPrefs>>({});
  useEffect(() => {
    const bridge = window.__IVREL__;
    for (const which of EDITOR_TOGGLES) {
      if (!bridge || sent.current[which] === prefs[which]) continue;
      sent.current = { ...sent.current, [which]: prefs[which] };
      setMenuToggle(bridge, which, prefs[which]);
    }
  }, [prefs]);

  return [prefs, toggle];
}
