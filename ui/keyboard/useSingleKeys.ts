// Single-key navigation as the reader window runs it: one key listener for
// the window that moves through the document, opens the find bar, steps
// through the history, goes to the side panes and back, and shows and
// follows link hints — never while a field, the editor or a dialog has the
// focus, and not at all while the preference is off.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { FindSession } from "../find/findSession";
import type { LinkAction } from "../document/links";
import type { HelpWindow, ReaderState } from "../reader/store";
import { messages, type StatusMessage } from "../reader/status";
import { focusPlace } from "./focusPlace";
import { matchHint } from "./hintLabels";
import { collectHints, followHint, type Hints } from "./hints";
import { HeadingMoves, scrollMove } from "./moves";
import {
  hasCommandModifier,
  isComposing,
  isControlKey,
  singleKeyOf,
  type SingleKey,
} from "./singleKeys";

/** What the keys act on. */
export interface SingleKeyDeps {
  readonly handle: ArticleHandle;
  readonly find: FindSession;
  /** The store's state as it is now. */
  readonly current: () => ReaderState;
  readonly flows: {
    readonly back: () => void;
    readonly forward: () => void;
    readonly showHelp: (help: HelpWindow | null) => void;
    readonly toggleOutline: () => void;
    readonly toggleTree: () => void;
    readonly followLink: (action: LinkAction) => void;
  };
  readonly say: (status: StatusMessage) => void;
  /** The open document's place as a file: URL (for its relative links), or null. */
  readonly docBase: () => string | null;
}

/** Modifier keys pressed alone change nothing while hints show. */
const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock", "OS"]);

/** Resolves after the page has had a chance to render. */
const frame = () => new Promise<void>((go) => requestAnimationFrame(() => go()));

/** Focuses what `find` answers once it is there (a pane that is coming on show). */
async function focusWhenShown(find: () => HTMLElement | null | undefined): Promise<void> {
  for (let i = 0; i < 60; i++) {
    const el = find();
    if (el) {
      el.focus();
      return;
    }
    await frame();
  }
}

/** The outline's entry for the heading at the top, else its first, else the outline itself. */
function outlineFocus(): HTMLElement | null {
  const outline = document.querySelector<HTMLElement>("nav.outline");
  if (!outline) return null;
  const item =
    outline.querySelector<HTMLElement>('[aria-current="location"]') ??
    outline.querySelector<HTMLElement>(".outline-item");
  if (item) return item;
  outline.tabIndex = -1;
  return outline;
}

/**
 * Listens while mounted and `enabled`; answers the link hints on show, or
 * null, for the pane to draw (see LinkHints).
 */
export function useSingleKeys(enabled: boolean, deps: SingleKeyDeps): Hints | null {
  const [hints, setHints] = useState<Hints | null>(null);
  const latest = useRef(deps);
  latest.current = deps;
  const shown = useRef(hints);
  shown.current = hints;
  const headings = useMemo(() => new HeadingMoves(deps.handle), [deps.handle]);

  // What is on show going takes its labels with it.
  useEffect(() => deps.handle.onLeave(() => setHints(null)), [deps.handle]);
  useEffect(() => {
    if (!enabled) setHints(null);
  }, [enabled]);

  useEffect(() => {
    if (!enabled) return undefined;
    let afterG = false;

    const run = (command: SingleKey): void => {
      const { handle, find, current, flows, say } = latest.current;
      const s = current();
      const scrolls = handle.showing() === "rendered" || handle.showing() === "raw";
      switch (command) {
        case "lineDown":
        case "lineUp":
        case "pageDown":
        case "pageUp":
        case "halfDown":
        case "halfUp":
          if (scrolls) scrollMove(handle, command);
          return;
        case "top":
          if (scrolls) handle.scrollTo(0);
          return;
        case "bottom":
          if (scrolls) handle.scrollToEnd();
          return;
        case "nextHeading":
        case "previousHeading":
        case "nextSection":
        case "previousSection":
          headings.move(command);
          return;
        case "find":
          if (s.doc) find.open();
          return;
        case "findNext":
        case "findPrevious":
          // Only while there is a search: a closed bar opens again without taking the focus.
          if (!s.doc || find.get().query.trim() === "") return;
          if (command === "findNext") find.next(false);
          else find.previous(false);
          return;
        case "back":
          flows.back();
          return;
        case "forward":
          flows.forward();
          return;
        case "outline":
          if (!s.doc) return;
          if (!s.outline) flows.toggleOutline();
          void focusWhenShown(outlineFocus);
          return;
        case "tree":
          if (!s.folder) return;
          if (!s.treeShown) flows.toggleTree();
          void focusWhenShown(() =>
            document.querySelector<HTMLElement>('.tree [role="treeitem"][tabindex="0"]'),
          );
          return;
        case "shortcuts":
          flows.showHelp("shortcuts");
          return;
        case "hints":
        case "hintsOutside": {
          const found = collectHints(handle, command === "hintsOutside");
          if (!found) say(messages.noLinksInSight());
          setHints(found);
          return;
        }
      }
    };

    // While labels show, every key is theirs: heard before anything else.
    const onHintKey = (event: KeyboardEvent) => {
      const on = shown.current;
      if (!on || isComposing(event) || MODIFIERS.has(event.key)) return;
      if (hasCommandModifier(event)) {
        setHints(null);
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Backspace" && on.typed !== "") {
        setHints({ ...on, typed: on.typed.slice(0, -1) });
        return;
      }
      const typed = event.key.length === 1 ? on.typed + event.key.toLowerCase() : null;
      const match = typed === null ? null : matchHint(on.labels, typed);
      if (typed !== null && match?.type === "narrow") {
        setHints({ ...on, typed });
        return;
      }
      setHints(null);
      if (match?.type !== "follow") return;
      const target = on.targets[match.index];
      const { docBase, flows } = latest.current;
      if (target?.isConnected) followHint(target, on.outside, docBase(), flows.followLink);
    };

    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || shown.current) return;
      const place = focusPlace(document.activeElement);
      if (place === "field" || place === "dialog") {
        afterG = false;
        return;
      }
      if (place === "tree" || place === "outline") {
        afterG = false;
        // Esc leaves the pane the keys took the reader to.
        if (event.key === "Escape" && !hasCommandModifier(event)) {
          event.preventDefault();
          if (!latest.current.handle.focusPane()) (document.activeElement as HTMLElement).blur();
        }
        return;
      }
      const step = singleKeyOf(event, afterG);
      afterG = step.type === "pending";
      if (step.type === "pending") {
        event.preventDefault();
        return;
      }
      if (step.type === "none") return;
      // Space, Enter, the arrows, Home and End belong to a focused control.
      if (place === "control" && isControlKey(event.key)) return;
      event.preventDefault();
      run(step.command);
    };

    // Labels lose their place once the reader clicks elsewhere.
    const onPointer = () => {
      if (shown.current) setHints(null);
    };
    window.addEventListener("keydown", onHintKey, true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("keydown", onHintKey, true);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onPointer, true);
    };
  }, [enabled, headings]);

  return hints;
}
