// The reader's flows as the root view holds them: made again only when what
// they are made over changes, and resuming what was open last once at start.
import { useEffect, useMemo } from "preact/hooks";
import type { Themes } from "../../appearance/useThemes";
import type { ArticleHandle } from "../../document/article/articleHandle";
import type { QuestionQueue } from "../../dialog/questions";
import { diagramsDrawn } from "../../render/mermaid";
import type { RenderCache } from "../../render/renderCache";
import { closeWindow } from "../../shell/window";
import type { DocRef, DocSource } from "../../sources/types";
import { pageStorage } from "../../platform/storage";
import type { Places } from "../places";
import type { RecentStore } from "../recent";
import type { ReaderStore } from "../store/useReaderStore";
import { createReaderFlows } from ".";

/**
 * The window's parts the flows are made over (the pane's handle lays out the
 * whole document, and the diagrams' drawing says when they are drawn).
 */
export interface WindowParts {
  readonly fs: DocSource;
  readonly cache: RenderCache<DocRef>;
  readonly themes: Themes;
  readonly questions: QuestionQueue;
  readonly handle: ArticleHandle;
  readonly places: Places;
  /** Null where the source's refs do not outlast the run. */
  readonly memory: RecentStore | null;
}

export function useReaderFlows(
  { current, dispatch }: ReaderStore,
  { fs, cache, themes, questions, handle, places, memory }: WindowParts,
) {
  const flows = useMemo(
    () =>
      createReaderFlows({
        fs,
        cache,
        current,
        dispatch,
        themes: themes.current,
        ask: questions.ask,
        pane: handle,
        places,
        memory: memory ?? undefined,
        layOut: () => handle.layOutAll().then(diagramsDrawn),
        closeWindow: () => closeWindow(window.__IVREL__),
        storage: pageStorage(),
        print: () => {
          // Printing may go on after the call returns; then what is far from the reader goes again.
          window.addEventListener("afterprint", () => handle.letGo(), { once: true });
          window.print();
        },
      }),
    [fs, cache, current, dispatch, themes.current, questions, handle, places, memory],
  );
  useEffect(() => {
    void flows.resume();
  }, []);
  return flows;
}
