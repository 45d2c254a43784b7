// The reader window's store: a reducer whose state is also readable at once.
import { useCallback, useReducer, useRef } from "preact/hooks";

/**
 * A reducer whose state is also readable at once through `get`: handlers and
 * completions act on the state as it is at their moment, including changes
 * made earlier in the same task that have not been rendered yet.
 */
export function useStore<S, A>(
  reducer: (s: S, a: A) => S,
  init: () => S,
): [S, (action: A) => void, () => S] {
  const store = useRef<S | null>(null);
  if (store.current === null) store.current = init();
  const [, rendered] = useReducer((n: number) => n + 1, 0);
  const dispatch = useCallback(
    (action: A) => {
      const next = reducer(store.current as S, action);
      if (next === store.current) return;
      store.current = next;
      rendered(0);
    },
    [reducer],
  );
  const get = useCallback(() => store.current as S, []);
  return [store.current, dispatch, get];
}
