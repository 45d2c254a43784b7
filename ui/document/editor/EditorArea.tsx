// The editing area, loaded with the editor: the editor over the edit buffer
// and, when asked for and the pane is wide enough for both, the preview
// beside it with a divider the reader drags (or moves with the arrow keys).
// The editor reports each change of its content and follows the buffer when
// it changes from outside; it is made once, however the preview comes and goes.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { ThemeTokens } from "../../appearance/presets";
import type { ArticleHandle } from "../article/articleHandle";
import type { LinkContext } from "../article/documentEvents";
import { PreviewPane } from "../preview/PreviewPane";
import type { ImagePolicy } from "../../render/images";
import { createCodeEditor, type CodeEditor, type EditorOptions } from "./codeEditor";
import type { EditBuffer, EditorText } from "./editBuffer";
import { readSplit, writeSplit } from "./split";
import { pageStorage } from "../../platform/storage";

// The find bar's replacement row comes with the editor.
export { ReplaceRow } from "../../find/ReplaceRow";

/** The preview beside the editor, as the reader window has it. */
export interface PreviewSetup {
  readonly extended: boolean;
  readonly working: ThemeTokens | null;
  readonly images: ImagePolicy | null;
  readonly links: LinkContext;
}

export interface EditorAreaProps {
  readonly buffer: EditBuffer;
  readonly onInput: (buffer: EditorText) => void;
  readonly handle: ArticleHandle;
  readonly options: EditorOptions;
  /** Told once the editor is there, so what waits for it can go on. */
  readonly onReady: () => void;
  /** The preview beside the editor; null for the editor alone. */
  readonly preview: PreviewSetup | null;
}

/** Below this width the editor and the preview would both be cramped: the editor shows alone. */
export const BESIDE_MIN_PX = 720;

/** How far an arrow key moves the divider. */
const SPLIT_STEP = 0.05;

/** Whether `el` is at least `min` pixels wide, following its width while `watch`. */
function useWideEnough(el: { current: HTMLElement | null }, min: number, watch: boolean): boolean {
  const [wide, setWide] = useState(true);
  useLayoutEffect(() => {
    const target = el.current;
    // Where nothing reports sizes (a page laid out by no engine), both fit.
    if (!target || !watch || typeof ResizeObserver === "undefined") return undefined;
    const check = () => setWide(target.clientWidth >= min);
    check();
    const observer = new ResizeObserver(check);
    observer.observe(target);
    return () => observer.disconnect();
  }, [min, watch]);
  return wide;
}

export function EditorArea({
  buffer,
  onInput,
  handle,
  options,
  onReady,
  preview,
}: EditorAreaProps) {
  const area = useRef<HTMLDivElement>(null);
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<CodeEditor | null>(null);
  const latest = useRef({ buffer, onInput, options, onReady });
  latest.current = { buffer, onInput, options, onReady };
  const wide = useWideEnough(area, BESIDE_MIN_PX, preview !== null);
  const beside = preview !== null && wide;
  const [split, setSplit] = useState(() => readSplit(pageStorage()));
  const onSplit = (share: number) => setSplit(writeSplit(pageStorage(), share));

  useLayoutEffect(() => {
    const el = host.current;
    if (!el) return undefined;
    const now = latest.current;
    const created = createCodeEditor(el, {
      buffer: now.buffer,
      onChange: (b) => latest.current.onInput(b),
      label: "Document text",
      ...now.options,
    });
    handle.attach(el.closest<HTMLElement>(".pane"), created.dom, "editor", created);
    created.focus();
    setEditor(created);
    now.onReady();
    return () => {
      handle.leaving();
      created.destroy();
      handle.attach(null, null, null);
    };
  }, [handle]);

  useLayoutEffect(() => {
    editor?.take(buffer);
  }, [editor, buffer]);

  useLayoutEffect(() => {
    editor?.configure(options);
  }, [editor, options.lineNumbers, options.spelling]);

  const splitAt = (clientX: number) => {
    const box = area.current?.getBoundingClientRect();
    if (box && box.width > 0) onSplit((clientX - box.left) / box.width);
  };
  const onDividerDown = (event: PointerEvent) => {
    const divider = event.currentTarget as HTMLElement;
    event.preventDefault(); // no text selection while dragging
    divider.setPointerCapture(event.pointerId);
    const move = (e: PointerEvent) => splitAt(e.clientX);
    const up = () => {
      divider.removeEventListener("pointermove", move);
      divider.removeEventListener("pointerup", up);
      divider.removeEventListener("pointercancel", up);
    };
    divider.addEventListener("pointermove", move);
    divider.addEventListener("pointerup", up);
    divider.addEventListener("pointercancel", up);
  };
  const onDividerKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    onSplit(split + (event.key === "ArrowLeft" ? -SPLIT_STEP : SPLIT_STEP));
  };

  return (
    <div
      class="editor-area"
      ref={area}
      data-beside={beside ? "" : undefined}
      style={beside ? { "--editor-share": `${split * 100}%` } : undefined}
    >
      <div class="editor-host" ref={host} />
      {beside && (
        <div
          class="split-divider"
          role="separator"
          aria-orientation="vertical"
          aria-label="Divider between the editor and the preview"
          aria-valuemin={20}
          aria-valuemax={80}
          aria-valuenow={Math.round(split * 100)}
          tabIndex={0}
          onPointerDown={onDividerDown}
          onKeyDown={onDividerKey}
        />
      )}
      {beside && (
        <PreviewPane
          editor={editor}
          extended={preview.extended}
          working={preview.working}
          images={preview.images}
          links={preview.links}
        />
      )}
    </div>
  );
}
