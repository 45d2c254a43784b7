// The find session as the reader window uses it: its state for rendering,
// searched again whenever what the pane shows changes.
import { useEffect, useReducer } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { FindSession, FindState } from "./findSession";

/** How long the typing pauses before the editor's text is searched again. */
export const TYPING_PAUSE_MS = 150;

/**
 * The session's state, rendered again on each change. `shownKey` changes
 * whenever the pane shows something else without an insertion (a view
 * switch, the text shown changed); insertions are heard through the handle.
 * `typed` changes with each change made in the editor, which is searched
 * again once the typing pauses.
 */
export function useFind(
  session: FindSession,
  handle: ArticleHandle,
  shownKey: unknown,
  typed: unknown = null,
): FindState {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => session.subscribe(() => update(0)), [session]);
  useEffect(() => handle.onInserted(() => session.refresh()), [session, handle]);
  useEffect(() => session.refresh(), [session, shownKey]);
  useEffect(() => {
    if (typed === null) return undefined;
    const timer = setTimeout(() => session.refresh(), TYPING_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [session, typed]);
  return session.get();
}
