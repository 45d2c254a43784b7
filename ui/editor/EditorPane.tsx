// The editor in the document pane: its chunk loads when editing starts, then
// the editor shows the edit buffer, reports each change of it, and follows
// the buffer when it changes from outside. While it loads the pane's handle
// counts it as going in, so a place to arrive at waits for it.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { ArticleHandle } from "../article/articleHandle";
import type { CodeEditor, EditorOptions } from "./codeEditor";
import type { EditBuffer, EditorText } from "./editBuffer";
import { loadEditor } from "./loadEditor";

export interface EditorPaneProps {
  readonly buffer: EditBuffer;
  /** Every change of the editor's content. */
  readonly onInput: (buffer: EditorText) => void;
  readonly handle: ArticleHandle;
  readonly options: EditorOptions;
  /** Told when the editor could not be loaded. */
  readonly onFailed?: (reason: unknown) => void;
}

export function EditorPane({ buffer, onInput, handle, options, onFailed }: EditorPaneProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<CodeEditor | null>(null);
  // The latest props, for the editor made once its chunk is in.
  const latest = useRef({ buffer, onInput, options, onFailed });
  latest.current = { buffer, onInput, options, onFailed };

  useLayoutEffect(() => {
    const el = host.current;
    const pane = el?.closest<HTMLElement>(".pane") ?? null;
    handle.attach(pane, el, "editor");
    handle.inserting();
    let live = true;
    let settled = false;
    loadEditor().then(
      ({ createCodeEditor }) => {
        if (!live || !el) return;
        const now = latest.current;
        const created = createCodeEditor(el, {
          buffer: now.buffer,
          onChange: (b) => latest.current.onInput(b),
          label: "Document text",
          ...now.options,
        });
        editor.current = created;
        settled = true;
        handle.attach(pane, created.dom, "editor", created);
        created.focus();
        handle.inserted();
      },
      (reason: unknown) => {
        if (!live) return;
        settled = true;
        handle.inserted();
        latest.current.onFailed?.(reason);
      },
    );
    return () => {
      live = false;
      handle.leaving();
      editor.current?.destroy();
      editor.current = null;
      handle.attach(null, null, null);
      if (!settled) handle.inserted();
    };
  }, [handle]);

  useLayoutEffect(() => {
    editor.current?.take(buffer);
  }, [buffer]);

  useLayoutEffect(() => {
    editor.current?.configure(options);
  }, [options.lineNumbers, options.spelling]);

  return <div class="editor-host" ref={host} />;
}
