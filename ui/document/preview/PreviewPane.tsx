// The preview beside the editor: the edited text rendered as the rendered
// view renders it (themed the same way), following each change through the
// preview's worker and the editor's place through scroll sync. A double-click
// puts the editor's caret on the line of the block clicked.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { ThemeTokens } from "../../appearance/presets";
import { themeVars } from "../../appearance/themeCss";
import {
  onDocumentClick,
  onDocumentError,
  onDocumentSubmit,
  type LinkContext,
} from "../article/documentEvents";
import type { CodeEditor } from "../editor/codeEditor";
import type { ImagePolicy } from "../../render/images";
import { drawDiagrams, DIAGRAM_FENCE, redrawInEachMode } from "../../render/mermaid";
import { PreviewClient } from "./previewClient";
import { syncScroll } from "./scrollSync";

export interface PreviewPaneProps {
  /** The editor whose text the preview shows; null until it is there. */
  readonly editor: CodeEditor | null;
  readonly extended: boolean;
  readonly working: ThemeTokens | null;
  readonly images: ImagePolicy | null;
  readonly links: LinkContext;
}

const darkPage = () => document.documentElement.getAttribute("data-theme") !== "light";

export function PreviewPane({ editor, extended, working, images, links }: PreviewPaneProps) {
  const side = useRef<HTMLDivElement>(null);
  const article = useRef<HTMLElement>(null);
  const client = useRef<PreviewClient | null>(null);

  useLayoutEffect(() => {
    const scroller = side.current;
    const into = article.current;
    if (!editor || !scroller || !into) return undefined;
    let follow = () => {};
    const preview = new PreviewClient({
      article: into,
      text: () => editor.text(),
      extended,
      images,
      onUpdated: () => {
        follow();
        if (into.querySelector(DIAGRAM_FENCE)) void drawDiagrams(into, darkPage());
      },
    });
    client.current = preview;
    const sync = syncScroll(editor, { scroller, blocks: () => preview.blocks() });
    follow = () => sync.followEditor();
    const stop = editor.onChange(({ changes }) => preview.change(changes));
    const stopRedrawing = redrawInEachMode(into, darkPage);
    preview.open();
    return () => {
      stop();
      stopRedrawing();
      sync.dispose();
      preview.dispose();
      client.current = null;
      into.replaceChildren();
    };
  }, [editor, extended, images]);

  const onDblClick = (event: MouseEvent) => {
    const target = event.target;
    if (!(target instanceof Node) || !editor || !client.current) return;
    const blocks = client.current.blocks();
    for (let i = 0; i < blocks.length; i++) {
      if (!blocks.element(i).contains(target)) continue;
      editor.goToLine(blocks.line(i));
      return;
    }
  };

  return (
    <div class="preview-side" ref={side} role="region" aria-label="Preview">
      <div
        key={working ? "themed" : "plain"}
        class={working ? "doc-stage themed" : "doc-stage"}
        style={working ? themeVars(working) : undefined}
      >
        <article
          class="doc preview"
          data-extended={extended ? "" : undefined}
          ref={article}
          onClick={(event) => onDocumentClick(event, links)}
          onDblClick={onDblClick}
          onSubmit={onDocumentSubmit}
          onErrorCapture={onDocumentError}
        />
      </div>
    </div>
  );
}
