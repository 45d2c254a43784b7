import { syntaxTree, syntaxTreeAvailable } from "@codemirror/language";
import { EditorSelection, EditorState, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { markdownSupport } from "./markdownSupport";
import { parseAhead } from "./parseAhead";

const DOC = "# Title\n\nSome *words* and `code` here.\n\n".repeat(30_000);

/** An editor over DOC whose caret has jumped to the middle. */
function jumped(extensions: Extension[]): EditorView {
  const view = new EditorView({
    parent: document.body,
    state: EditorState.create({ doc: DOC, extensions }),
  });
  const middle = DOC.length / 2;
  view.dispatch({
    selection: EditorSelection.cursor(middle),
    effects: EditorView.scrollIntoView(middle),
  });
  return view;
}

describe("parseAhead", () => {
  // The page's timers only. Without requestIdleCallback (as here) the
  // language's own background parse first runs 500 ms after a change, which
  // these tests never reach: what parses before that is the slices'.
  const BEFORE_LANGUAGE_MS = 450;
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ["with it", [markdownSupport(), parseAhead], true],
    ["without it", [markdownSupport()], false],
  ])("after a jump, the parse reaches the text in sight in slices %s", (_, extensions, reaches) => {
    expect(typeof requestIdleCallback).toBe("undefined");
    const view = jumped(extensions);
    expect(syntaxTreeAvailable(view.state, view.viewport.to)).toBe(false);
    // One slice per millisecond of the fake clock, each parsing 8 ms of real
    // time: a slow machine takes more of them, never the language's own.
    for (let ms = 0; ms < BEFORE_LANGUAGE_MS; ms++) {
      vi.advanceTimersByTime(1);
      if (syntaxTreeAvailable(view.state, view.viewport.to)) break;
    }
    expect(syntaxTreeAvailable(view.state, view.viewport.to)).toBe(reaches);
    // The view's state holds the tree, so what is in sight is highlighted.
    expect(syntaxTree(view.state).length >= view.viewport.to).toBe(reaches);
    view.destroy();
  });

  it("stops when the editor goes, part of the way there", () => {
    const view = jumped([markdownSupport(), parseAhead]);
    vi.advanceTimersByTime(0);
    view.destroy();
    vi.advanceTimersByTime(50);
    expect(syntaxTreeAvailable(view.state, view.viewport.to)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
