// The find bar over the document pane: the query, where the current match is
// among all ("3 of 17"), previous and next, the match-case and whole-word
// and regular-expression toggles, and closing; while the editor shows, the
// replacement's row (which loads with the editor). Its state is the find session's.
import { useEffect, useRef } from "preact/hooks";
import { loadedEditor } from "../document/editor/loadEditor";
import { named } from "../tooltip/named";
import type { FindSession, FindState } from "./findSession";

export interface FindBarProps {
  readonly session: FindSession;
  readonly state: FindState;
  /** The editor shows: matches can be replaced. */
  readonly canReplace?: boolean;
}

/** What the bar says beside the field. */
export function countText(state: FindState): string {
  if (state.query.trim() === "") return "";
  if (state.total > 0) return `${state.current + 1} of ${state.total}`;
  return state.done ? "No matches" : "Searching…";
}

export function FindBar({ session, state, canReplace = false }: FindBarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const replacement = useRef<HTMLInputElement>(null);
  // Where the focus was before the bar took it: it goes back there on Esc.
  const back = useRef<Element | null>(null);

  useEffect(() => {
    // Ctrl+H over a query: the keys go to the replacement.
    const wanted = state.field === "replace" && state.query !== "" ? replacement : field;
    const input = wanted.current ?? field.current;
    // A bar opened without asking for the focus (n from the document) leaves it there.
    if (!input || !session.claimFocus()) return;
    if (!bar.current?.contains(document.activeElement)) back.current = document.activeElement;
    input.focus();
    input.select();
  }, [session, state.focus]);

  const close = () => {
    session.close();
    const to = back.current;
    back.current = null;
    if (to instanceof HTMLElement && to.isConnected && to !== document.body) to.focus();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      if (event.shiftKey) session.previous();
      else session.next();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };

  const { matchCase, wholeWord } = state.options;
  const regex = state.options.regex === true;
  const count = countText(state);
  const Replace = canReplace ? loadedEditor()?.ReplaceRow : undefined;
  return (
    <div class="find-bar" role="search" aria-label="Find in the document" ref={bar}>
      <div class="find-row">
        <input
          ref={field}
          class="find-field"
          type="text"
          aria-label="Find"
          placeholder="Find"
          spellcheck={false}
          value={state.query}
          data-none={state.done && state.total === 0 && count !== "" ? "true" : undefined}
          onInput={(e) => session.setQuery(e.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
        <span class="find-count" aria-live="polite" aria-busy={state.done ? undefined : "true"}>
          {count}
        </span>
        <button
          type="button"
          {...named("Previous match (Shift+Enter)")}
          disabled={state.total === 0}
          onClick={() => session.previous()}
        >
          ↑
        </button>
        <button
          type="button"
          {...named("Next match (Enter)")}
          disabled={state.total === 0}
          onClick={() => session.next()}
        >
          ↓
        </button>
        <button
          type="button"
          class="find-toggle"
          {...named("Match case")}
          aria-pressed={matchCase}
          data-on={matchCase ? "true" : undefined}
          onClick={() => session.setOptions({ matchCase: !matchCase, wholeWord, regex })}
        >
          Aa
        </button>
        <button
          type="button"
          class="find-toggle"
          {...named("Whole words")}
          aria-pressed={wholeWord}
          data-on={wholeWord ? "true" : undefined}
          onClick={() => session.setOptions({ matchCase, wholeWord: !wholeWord, regex })}
        >
          W
        </button>
        <button
          type="button"
          class="find-toggle"
          {...named("Regular expression")}
          aria-pressed={regex}
          data-on={regex ? "true" : undefined}
          onClick={() => session.setOptions({ matchCase, wholeWord, regex: !regex })}
        >
          .*
        </button>
        <button type="button" {...named("Close the find bar (Esc)")} onClick={close}>
          ✕
        </button>
      </div>
      {Replace && <Replace session={session} state={state} field={replacement} onClose={close} />}
    </div>
  );
}
