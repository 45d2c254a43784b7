// The status line's counts of the document on show, as the window derives
// them from what the pane shows.
import { useMemo } from "preact/hooks";
import { usePausedText } from "../document/editor/usePausedText";
import { countsText, wordsOf } from "./counts";
import type { ReaderState } from "./store";
import type { ShownDocument } from "./useShownDocument";

/** "1,234 words · 6 min read" for the document on show; null without one or until known. */
export function useCounts(state: ReaderState, shown: ShownDocument): string | null {
  const { rendered, markdown, inEditor } = shown;
  // Only plain text is counted from its text; a Markdown document's counts come from its render.
  const paused = usePausedText(inEditor && !markdown ? state.buffer : null);
  const text = shown.shown;
  return useMemo(() => {
    const words = state.doc ? wordsOf(rendered, paused ?? text, markdown) : null;
    return words === null ? null : countsText(words);
  }, [state.doc, rendered, text, paused, markdown]);
}
