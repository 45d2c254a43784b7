// The reader's flows over a plain store, without a page: the dependencies each
// flow factory is made over, a state the test reads, and the questions asked.
import type { FlowDeps } from "../reader/flows";
import { initialReaderState, readerReducer, type ReaderState } from "../reader/store";
import { RenderCache } from "../render/renderCache";
import type { DocRef } from "../sources/types";
import { syncRenderer, type FakeSource } from "./fakeSource";

/**
 * The flows' dependencies over `fs` and a plain store; `answers` answer the
 * questions in turn and, past them, each question is cancelled. `extra`
 * replaces or adds dependencies (a pane, places, memory, storage).
 */
export function flowStore<S extends FakeSource>(
  fs: S,
  { answers = [], ...extra }: { answers?: string[] } & Partial<FlowDeps> = {},
) {
  const renderer = syncRenderer();
  const reduce = readerReducer("Ctrl+S");
  let state: ReaderState = initialReaderState({
    theme: "dark",
    zoom: 100,
    treeW: 260,
    outline: false,
  });
  const asked: string[] = [];
  const closed: boolean[] = [];
  const stored = new Map<string, string>();
  const deps: FlowDeps = {
    fs,
    cache: new RenderCache<DocRef>(renderer),
    current: () => state,
    dispatch: (action) => (state = reduce(state, action)),
    themes: () => ({ customs: [], selectedId: "default", working: null }),
    ask: (question) => {
      asked.push(question.title);
      return Promise.resolve((answers.shift() ?? question.cancel) as typeof question.cancel);
    },
    closeWindow: () => void closed.push(true),
    storage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) },
    ...extra,
  };
  /** Lets the source's answers and the flows' steps after them run. */
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { fs, deps, renderer, state: () => state, asked, closed, stored, settle };
}
