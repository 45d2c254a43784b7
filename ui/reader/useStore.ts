// The reader window's store: a reducer whose state is also readable at once.
import { useCallback, useReducer, useRef } from "preact/hooks";

/** How long a change that shows nothing waits for its render: the typing's pause. */
export const QUIET_MS = 250;

/**
 * A reducer whose state is also readable at once through `get`: handlers and
 * completions act on the state as it is at their moment, including changes
 * made earlier in the same task that have not been rendered yet. A change
 * `quiet` says shows nothing new (a keystroke that leaves the document as
 * dirty as it was) is rendered only once such changes pause for QUIET_MS.
 */
export function useStore<S, A>(
  reducer: (s: S, a: A) => S,
  init: () => S,
  quiet: (before: S, after: S, action: A) => boolean = () => false,
): [S, (action: A) => void, () => S] {
  const store = useRef<S | null>(null);
  if (store.current === null) store.current = init();
  const [, rendered] = useReducer((n: number) => n + 1, 0);
  const later = useRef<ReturnType<typeof setTimeout> | null>(null);
  const dispatch = useCallback(
    (action: A) => {
      const before = store.current as S;
      const next = reducer(before, action);
      if (next === before) return;
      store.current = next;
      if (later.current !== null) clearTimeout(later.current);
      later.current = null;
      if (quiet(before, next, action)) later.current = setTimeout(() => rendered(0), QUIET_MS);
      else rendered(0);
    },
    [reducer],
  );
  const get = useCallback(() => store.current as S, []);
  return [store.current, dispatch, get];
}
