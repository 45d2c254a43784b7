// The reader window's store as the root view holds it: the reducer for the
// platform's save key, seeded with the prefs and what the window shows first.
import { useCallback, useMemo } from "preact/hooks";
import { readPrefs } from "../../platform/prefs";
import type { StartDoc } from "../../start/startDoc";
import type { StatusMessage, Tone } from "../status";
import { pageStorage } from "../../platform/storage";
import { useStore } from "../useStore";
import { initialReaderState, isDirty, readerReducer, type ReaderAction, type ReaderState } from ".";

/**
 * A keystroke in the editor that leaves the document as dirty as it was, and
 * the status line as it was, changes nothing the window shows but the editor,
 * which shows it itself: the window renders it once the typing pauses.
 */
function keystrokeShowsNothing(before: ReaderState, after: ReaderState, action: ReaderAction) {
  return (
    action.type === "input" &&
    typeof action.text !== "string" &&
    before.buffer !== null &&
    before.status === after.status &&
    isDirty(before) === isDirty(after)
  );
}

/** The store, its state as it is now, and `tell` and `say` for a line in the status bar. */
export function useReaderStore(saveKey: string, start: StartDoc | undefined) {
  const reducer = useMemo(() => readerReducer(saveKey), [saveKey]);
  const [state, dispatch, current] = useStore<ReaderState, ReaderAction>(
    reducer,
    () => (start?.actions ?? []).reduce(reducer, initialReaderState(readPrefs(pageStorage()))),
    keystrokeShowsNothing,
  );
  /** Puts `status` in the status line. */
  const tell = useCallback(
    (status: StatusMessage) => dispatch({ type: "say", status }),
    [dispatch],
  );
  const say = useCallback((text: string, tone: Tone = "info") => tell({ text, tone }), [tell]);
  return { state, dispatch, current, tell, say };
}

export type ReaderStore = ReturnType<typeof useReaderStore>;
