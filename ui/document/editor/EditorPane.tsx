// The editor in the document pane: the editing area's chunk loads when
// editing starts (the pane's handle counts it as going in meanwhile, so a
// place to arrive at waits for it), then the area shows the editor, and the
// preview beside it when asked for.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { ArticleHandle } from "../article/articleHandle";
import type { EditorOptions } from "./codeEditor";
import type { EditBuffer, EditorText } from "./editBuffer";
import type { PreviewSetup } from "./EditorArea";
import { loadedEditor, loadEditor } from "./loadEditor";

export interface EditorPaneProps {
  readonly buffer: EditBuffer;
  /** Every change of the editor's content. */
  readonly onInput: (buffer: EditorText) => void;
  readonly handle: ArticleHandle;
  readonly options: EditorOptions;
  /** The preview beside the editor; null for the editor alone. */
  readonly preview: PreviewSetup | null;
  /** Told when the editor could not be loaded. */
  readonly onFailed?: (reason: unknown) => void;
}

export function EditorPane({ onFailed, ...props }: EditorPaneProps) {
  const { handle } = props;
  const [area, setArea] = useState(() => loadedEditor()?.EditorArea ?? null);
  const placeholder = useRef<HTMLDivElement>(null);
  const failed = useRef(onFailed);
  failed.current = onFailed;

  useLayoutEffect(() => {
    if (area) return undefined;
    const el = placeholder.current;
    handle.attach(el?.closest<HTMLElement>(".pane") ?? null, el, "editor");
    handle.inserting();
    let live = true;
    loadEditor().then(
      (module) => {
        if (live) setArea(() => module.EditorArea);
      },
      (reason: unknown) => {
        if (!live) return;
        handle.inserted();
        failed.current?.(reason);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  if (!area) return <div class="editor-host" ref={placeholder} />;
  const Area = area;
  return <Area {...props} onReady={() => handle.inserted()} />;
}
