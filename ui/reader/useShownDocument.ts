// What the document pane shows of the reader's state: the text on show, the
// editing flags, and the render of it through the window's render cache.
import { useMemo } from "preact/hooks";
import { readExtended } from "../platform/prefs";
import { RenderCache, type MarkdownRenderService } from "../render/renderCache";
import { useRendered } from "../render/useRendered";
import type { DocRef } from "../sources/types";
import type { StartDoc } from "../start/startDoc";
import { messages } from "./status";
import { pageStorage } from "../platform/storage";
import { isMarkdownName } from "../text/names";
import { isDirty, isEditing, shownText, type ReaderAction, type ReaderState } from "./store";

export function useShownDocument(
  state: ReaderState,
  dispatch: (action: ReaderAction) => void,
  renderer: MarkdownRenderService,
  start: StartDoc | undefined,
) {
  const { doc, view } = state;
  const editing = isEditing(state);
  // The editor shows the buffer itself: its whole text is made only where
  // something else shows it, or once the typing pauses (for the counts).
  const inEditor = editing && view === "raw";
  const shown = inEditor ? state.text : shownText(state);
  const markdown = doc !== null && isMarkdownName(doc.name);
  // Seeded with the first document's render, so that its first paint shows it.
  const cache = useMemo(
    () => new RenderCache<DocRef>(renderer, readExtended(pageStorage()), start ?? null),
    [renderer, start],
  );
  const onShow = useRendered(cache, doc, shown, markdown, view === "rendered", () =>
    dispatch({ type: "say", status: messages.renderStopped() }),
  );
  // A long document's beginning, on show while the whole renders, stands for
  // the document in the view alone: no outline or counts come of it, and a
  // place to arrive at waits for the whole.
  const partial = onShow?.kind === "html" && onShow.partial === true;
  return {
    editing,
    dirty: isDirty(state),
    inEditor,
    shown,
    markdown,
    cache,
    partial,
    /** The whole render, once there is one. */
    rendered: partial ? null : onShow,
    /** What the rendered view shows, while it is the view. */
    article: doc !== null && view === "rendered" ? onShow : null,
  };
}

export type ShownDocument = ReturnType<typeof useShownDocument>;
