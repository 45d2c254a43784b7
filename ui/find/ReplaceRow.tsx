// The find bar's second row while the editor shows: the replacement, and
// Replace (the current match, then on to the next) and Replace All (one step
// of undo). Loaded with the editor; the replacement's text is the row's own.
import type { RefObject } from "preact";
import { useState } from "preact/hooks";
import type { FindSession, FindState } from "./findSession";

/** Replaces the current match by `text`, then makes the next match after it current. */
export function replaceCurrent(session: FindSession, text: string): void {
  const found = session.editorMatches();
  if (!found || found.current < 0) return;
  const from = found.matches.starts[found.current]!;
  found.editor.replace([{ from, to: found.matches.ends[found.current]! }], text);
  session.searchAgain(from + text.length);
}

/** Replaces every match by `text`, as one step of undo; answers how many were replaced. */
export function replaceAll(session: FindSession, text: string): number {
  const found = session.editorMatches(true);
  if (!found) return 0;
  const { starts, ends } = found.matches;
  found.editor.replace(
    starts.map((from, i) => ({ from, to: ends[i]! })),
    text,
  );
  session.searchAgain(null);
  return starts.length;
}

export interface ReplaceRowProps {
  readonly session: FindSession;
  readonly state: FindState;
  /** The replacement's field, which the bar gives the keys on Ctrl+H. */
  readonly field: RefObject<HTMLInputElement>;
  /** Closes the bar (Esc). */
  readonly onClose: () => void;
}

export function ReplaceRow({ session, state, field, onClose }: ReplaceRowProps) {
  const [text, setText] = useState("");

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      replaceCurrent(session, text);
    } else if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <div class="find-replace">
      <input
        ref={field}
        class="find-field"
        type="text"
        aria-label="Replace with"
        placeholder="Replace with"
        spellcheck={false}
        value={text}
        onInput={(e) => setText(e.currentTarget.value)}
        onKeyDown={onKeyDown}
      />
      <button
        type="button"
        title="Replace this match (Enter)"
        disabled={state.current < 0}
        onClick={() => replaceCurrent(session, text)}
      >
        Replace
      </button>
      <button
        type="button"
        title="Replace every match"
        disabled={state.total === 0}
        onClick={() => replaceAll(session, text)}
      >
        Replace All
      </button>
    </div>
  );
}
