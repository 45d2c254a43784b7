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
  // The page's timers only: the language's own background parse waits 100 ms
  // and more between its slices, which these tests never reach.
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ["with it", [markdownSupport(), parseAhead], true],
    ["without it", [markdownSupport()], false],
  ])("after a jump, the parse reaches the text in sight in slices %s", (_, extensions, reaches) => {
    const view = jumped(extensions);
    expect(syntaxTreeAvailable(view.state, view.viewport.to)).toBe(false);
    vi.advanceTimersByTime(50);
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
