// The one in-app dialog every question shows in: modal, labelled by its
// title and text, focus kept inside, Esc cancels, Enter confirms.
import type { JSX } from "preact";
import { useEffect, useLayoutEffect, useReducer, useRef } from "preact/hooks";
import type { QuestionQueue } from "./questions";

/** Re-renders whenever the question on show changes; answers it. */
export function useQuestion(queue: QuestionQueue) {
  const [, changed] = useReducer((n: number) => n + 1, 0);
  useEffect(() => queue.subscribe(() => changed(0)), [queue]);
  return queue.current();
}

/** The focusable buttons of the dialog, in order. */
function buttonsOf(box: HTMLElement | null): HTMLButtonElement[] {
  return box ? [...box.querySelectorAll<HTMLButtonElement>("button")] : [];
}

export function QuestionDialog({ queue }: { queue: QuestionQueue }) {
  const question = useQuestion(queue);
  const box = useRef<HTMLDivElement>(null);
  const backdrop = useRef<HTMLDivElement>(null);
  // Where the focus was before the dialog showed; it goes back there after.
  const before = useRef<Element | null>(null);

  useLayoutEffect(() => {
    if (!question) return undefined;
    if (!before.current) before.current = document.activeElement;
    const first = box.current?.querySelector<HTMLButtonElement>("button[data-confirm]");
    first?.focus();
    return undefined;
  }, [question]);

  // Everything beside the dialog is out of reach while it shows.
  useLayoutEffect(() => {
    const siblings = [...(backdrop.current?.parentElement?.children ?? [])].filter(
      (e) => e !== backdrop.current,
    );
    for (const e of siblings) e.setAttribute("inert", "");
    return () => {
      for (const e of siblings) e.removeAttribute("inert");
    };
  }, [question !== null]);

  useLayoutEffect(() => {
    if (question || !before.current) return;
    const back = before.current;
    before.current = null;
    if (back instanceof HTMLElement && back.isConnected) back.focus();
  }, [question]);

  if (!question) return null;
  const id = "question";

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLDivElement>) => {
    // Nothing behind the dialog hears a key meanwhile (the window's shortcuts included).
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      queue.answer(question.cancel);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const focused = document.activeElement;
      const on = buttonsOf(box.current).find((b) => b === focused);
      queue.answer(on?.dataset.answer ?? question.confirm);
    } else if (event.key === "Tab") {
      // The focus goes round the buttons and never leaves the dialog.
      event.preventDefault();
      const buttons = buttonsOf(box.current);
      const at = buttons.findIndex((b) => b === document.activeElement);
      const step = event.shiftKey ? -1 : 1;
      buttons[(at + step + buttons.length) % buttons.length]?.focus();
    }
  };

  // A focus that escapes (a click on the backdrop) comes back to the first button.
  const onFocusOut = (event: JSX.TargetedFocusEvent<HTMLDivElement>) => {
    const to = event.relatedTarget;
    if (to instanceof Node && box.current?.contains(to)) return;
    queueMicrotask(() => {
      if (box.current && !box.current.contains(document.activeElement))
        box.current.querySelector<HTMLButtonElement>("button[data-confirm]")?.focus();
    });
  };

  return (
    <div ref={backdrop} class="dialog-backdrop" onMouseDown={(e) => e.preventDefault()}>
      <div
        ref={box}
        class="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-title`}
        aria-describedby={`${id}-text`}
        onKeyDown={onKeyDown}
        onFocusOut={onFocusOut}
      >
        <h2 id={`${id}-title`} class="dialog-title">
          {question.title}
        </h2>
        <p id={`${id}-text`} class="dialog-text">
          {question.text}
        </p>
        <div class="dialog-buttons">
          {question.choices.map((c) => (
            <button
              key={c.answer}
              type="button"
              class={c.tone}
              data-answer={c.answer}
              data-confirm={c.answer === question.confirm ? "true" : undefined}
              onClick={() => queue.answer(c.answer)}
            >
              {c.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
