// The editor: a CodeMirror view over the edit buffer, with the Markdown
// source highlighted (code fences in their language, loaded when a fence
// names it), lists and quotes continued on Enter, lines wrapped, the
// editor's own undo, and the find bar's marks. Loaded as a chunk of its own
// when editing starts (see loadEditor.ts); the page knows it as an
// EditorSurface.
import { history, defaultKeymap, historyKeymap, isolateHistory } from "@codemirror/commands";
import { indentUnit, syntaxHighlighting } from "@codemirror/language";
import {
  type ChangeSet,
  Compartment,
  EditorSelection,
  EditorState,
  type Text,
} from "@codemirror/state";
import { drawSelection, EditorView, keymap, lineNumbers } from "@codemirror/view";
import { classHighlighter } from "@lezer/highlight";
import type { Matches } from "../../find/search";
import type { EditorLines } from "../preview/scrollSync";
import type { EditBuffer, EditorText } from "./editBuffer";
import { withoutBom } from "../../text/byteOrderMark";
import { DocText } from "./docText";
import { editingKeys } from "./editingKeys";
import { markdownClasses } from "./highlightClasses";
import { mirrorRefusedStyles } from "./policyStyles";
import { findMarks, setMatches } from "./findMarks";
import { markdownSupport } from "./markdownSupport";
import { parseAhead } from "./parseAhead";
import type { EditorSurface, PositionRange } from "./surface";
import "./editor.css";

/** What the reader may turn on and off in the editor (both off by default). */
export interface EditorOptions {
  readonly lineNumbers: boolean;
  readonly spelling: boolean;
}

export interface CodeEditorSetup extends EditorOptions {
  readonly buffer: EditBuffer;
  /** Each change of the text, as the new buffer. */
  readonly onChange: (buffer: EditorText) => void;
  /** The label of the editing surface, for assistive technology. */
  readonly label: string;
}

/** One change of the editor's text: from the text before it to `doc`. */
export interface EditorChange {
  readonly changes: ChangeSet;
  readonly doc: Text;
}

export interface CodeEditor extends EditorSurface, EditorLines {
  /** The editor's outermost element (class "editor"). */
  readonly dom: HTMLElement;
  /** The text as it is now. */
  text(): string;
  /** Calls `listener` after each change of the text; answers the unsubscribe. */
  onChange(listener: (change: EditorChange) => void): () => void;
  /** Puts the caret at the start of `line` (from 1), in sight, and gives the editor the keys. */
  goToLine(line: number): void;
  /**
   * Shows `buffer`: nothing happens for the buffer the editor last handed
   * out; any other (the document read again) replaces the text as one step
   * of undo, the caret and the scroll staying where they were.
   */
  take(buffer: EditBuffer): void;
  configure(options: EditorOptions): void;
  destroy(): void;
}

/** The element's view, for scripts that drive the editor as a user would (tests, the bench). */
declare global {
  interface HTMLElement {
    editorView?: EditorView;
  }
}

function optionExtensions(options: EditorOptions) {
  return {
    gutter: options.lineNumbers ? lineNumbers() : [],
    spelling: EditorView.contentAttributes.of({ spellcheck: options.spelling ? "true" : "false" }),
  };
}

export function createCodeEditor(parent: HTMLElement, setup: CodeEditorSetup): CodeEditor {
  mirrorRefusedStyles();
  let shown = DocText.from(setup.buffer);
  // The buffer last handed out or taken in: showing it again changes nothing.
  let last: EditBuffer = setup.buffer;
  // While a buffer from outside goes in: its change is reported as that buffer.
  let taking = false;
  // The buffers this editor handed out: one coming back (from a render that
  // has not caught up with the typing yet) is never a change from outside.
  const handedOut = new WeakSet<DocText>();
  const changeListeners = new Set<(change: EditorChange) => void>();
  const gutter = new Compartment();
  const spelling = new Compartment();
  const initial = optionExtensions(setup);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: shown.doc,
      extensions: [
        history(),
        drawSelection(),
        editingKeys(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        indentUnit.of("\t"),
        EditorState.tabSize.of(4),
        EditorView.lineWrapping,
        markdownSupport(),
        parseAhead,
        syntaxHighlighting(markdownClasses),
        syntaxHighlighting(classHighlighter),
        findMarks(),
        gutter.of(initial.gutter),
        spelling.of(initial.spelling),
        EditorView.editorAttributes.of({ class: "editor" }),
        EditorView.contentAttributes.of({ "aria-label": setup.label }),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          const change = { changes: update.changes, doc: update.state.doc };
          for (const listener of changeListeners) listener(change);
          if (taking) return;
          shown = shown.next(update.state.doc);
          last = shown;
          handedOut.add(shown);
          setup.onChange(shown);
        }),
      ],
    }),
  });
  view.dom.editorView = view;

  const doc = () => view.state.doc;
  /** The height, from the document's top, of the scroller's top edge. */
  const topHeight = () => view.scrollDOM.getBoundingClientRect().top - view.documentTop;
  return {
    dom: view.dom,
    scroller: view.scrollDOM,
    text: () => doc().toString(),
    onChange: (listener) => {
      changeListeners.add(listener);
      return () => changeListeners.delete(listener);
    },
    lines: () => doc().lines,
    // Above the first line, in the text's top padding, the lines count from 0 to 1.
    topLine: () => {
      const height = topHeight();
      const padding = view.documentPadding.top;
      if (height < 0) return padding > 0 ? Math.max(0, 1 + height / padding) : 1;
      const block = view.lineBlockAtHeight(height);
      const into = block.height > 0 ? (height - block.top) / block.height : 0;
      return doc().lineAt(block.from).number + Math.min(1, Math.max(0, into));
    },
    scrollToLine: (line) => {
      if (line < 1) {
        view.scrollDOM.scrollTop = Math.max(0, line) * view.documentPadding.top;
        return;
      }
      const whole = Math.min(doc().lines, Math.floor(line));
      const block = view.lineBlockAt(doc().line(whole).from);
      const target = block.top + (line - whole) * block.height;
      view.scrollDOM.scrollTop += target - topHeight();
    },
    goToLine: (line) => {
      const at = doc().line(Math.min(doc().lines, Math.max(1, line))).from;
      view.dispatch({
        selection: EditorSelection.cursor(at),
        effects: EditorView.scrollIntoView(at, { y: "center" }),
      });
      view.focus();
    },
    content: () => {
      const text = doc();
      return { length: text.length, slice: (from, to) => text.sliceString(from, to) };
    },
    selection: () => view.state.selection.main,
    lineStart: (line) => (line > doc().lines ? doc().length : doc().line(Math.max(1, line)).from),
    select: ({ from, to }) =>
      view.dispatch({
        selection: EditorSelection.single(from, to),
        effects: EditorView.scrollIntoView(EditorSelection.range(from, to), { y: "center" }),
      }),
    replace: (ranges: readonly PositionRange[], insert: string) => {
      if (ranges.length === 0) return;
      view.dispatch({
        changes: ranges.map(({ from, to }) => ({ from, to, insert })),
        annotations: isolateHistory.of("full"),
        userEvent: "input.replace",
      });
    },
    markMatches: (matches: Matches | null, current: number) =>
      view.dispatch({ effects: setMatches.of(matches && { matches, current }) }),
    selectAll: () => {
      view.dispatch({ selection: EditorSelection.single(0, doc().length) });
      view.focus();
    },
    focus: () => view.focus(),
    take: (buffer) => {
      if (buffer === last || (buffer instanceof DocText && handedOut.has(buffer))) return;
      last = buffer;
      if (buffer instanceof DocText) {
        taking = true;
        try {
          if (buffer.doc !== doc()) replaceAll(view, buffer.doc.toString());
        } finally {
          taking = false;
        }
        shown = buffer;
        return;
      }
      const text = typeof buffer === "string" ? buffer : buffer.text();
      taking = true;
      try {
        replaceAll(view, text);
      } finally {
        taking = false;
      }
      // Compared from now on with the text taken in.
      shown = DocText.taken(text, doc());
      last = shown;
      handedOut.add(shown);
      setup.onChange(shown);
    },
    configure: (options) => {
      const next = optionExtensions(options);
      view.dispatch({
        effects: [gutter.reconfigure(next.gutter), spelling.reconfigure(next.spelling)],
      });
    },
    destroy: () => view.destroy(),
  };
}

/**
 * Replaces the editor's text by `text` as one change covering only what
 * differs between them, so that the caret and the scroll keep their place.
 */
function replaceAll(view: EditorView, text: string): void {
  const before = view.state.doc.toString();
  const shown = withoutBom(text);
  const after = shown.includes("\r") ? shown.replace(/\r\n?/g, "\n") : shown;
  const limit = Math.min(before.length, after.length);
  let head = 0;
  while (head < limit && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  let tail = 0;
  while (
    tail < limit - head &&
    before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)
  )
    tail++;
  if (head === before.length && head === after.length) return;
  view.dispatch({
    changes: {
      from: head,
      to: before.length - tail,
      insert: after.slice(head, after.length - tail),
    },
    annotations: isolateHistory.of("full"),
  });
}
