// The find session as the reader window uses it: its state for rendering,
// searched again whenever what the pane shows changes.
import { useEffect, useReducer } from "preact/hooks";
import type { ArticleHandle } from "../article/articleHandle";
import type { FindSession, FindState } from "./findSession";

/**
 * The session's state, rendered again on each change. `shownKey` changes
 * whenever the pane shows something else without an insertion (the editor's
 * text as it is typed, a view switch); insertions are heard through the handle.
 */
export function useFind(session: FindSession, handle: ArticleHandle, shownKey: unknown): FindState {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => session.subscribe(() => update(0)), [session]);
  useEffect(() => handle.onInserted(() => session.refresh()), [session, handle]);
  useEffect(() => session.refresh(), [session, shownKey]);
  return session.get();
}
