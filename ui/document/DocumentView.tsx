// The document pane: the empty state, the rendered view, the raw view and the
// editor, as the reader window's state says. It holds no state of its own.
import type { ComponentChildren, JSX } from "preact";
import { useLayoutEffect, useRef, type MutableRef } from "preact/hooks";
import type { ThemeTokens } from "../appearance/presets";
import { themeVars } from "../appearance/themeCss";
import { ArticleHandle, type ShownKind } from "./article/articleHandle";
import type { ChunkedContent } from "./article/chunkedContent";
import { ChunkView, type ChunkSource, type KnownHeights } from "./article/chunkView";
import { RenderedChunks } from "./article/renderedChunks";
import { TextPieces } from "./article/textPieces";
import { BRAND_GLYPH } from "../platform/brand";
import type { EditBuffer, EditorText } from "./editor/editBuffer";
import { EditorPane } from "./editor/EditorPane";
import type { EditorPrefs } from "./editor/editorPrefs";
import {
  onDocumentClick,
  onDocumentError,
  onDocumentSubmit,
  type LinkContext,
} from "./article/documentEvents";
import type { LinkAction } from "./links";
import { showProgress } from "./paneProgress";
import { CodeColours, type Colourer } from "../render/codeColours";
import { copyExactText } from "../render/copyText";
import { loadHeldImages, type ImagePolicy } from "../render/images";
import { DIAGRAM_CLASS, drawDiagrams, redrawInEachMode } from "../render/mermaid";
import { wrapsBlocks } from "../render/layoutBudget";
import type { ViewMode } from "../reader/store";
import type { HtmlDocument, RenderedDocument } from "../render/document";
import type { DocRef } from "../sources/types";
import { withoutBom } from "../text/byteOrderMark";
import { isMarkdownName } from "../text/names";

export interface DocumentViewProps {
  readonly doc: DocRef | null;
  /** The text on show outside the editor: the edit buffer's while editing, else the text. */
  readonly shown: string;
  /** The edit buffer, which the editor shows; null unless editing. */
  readonly buffer: EditBuffer | null;
  readonly editing: boolean;
  readonly view: ViewMode;
  /** Percent. */
  readonly zoom: number;
  readonly working: ThemeTokens | null;
  /** What the rendered view shows of `shown`; null while it is being rendered. */
  readonly article: RenderedDocument | null;
  /** Every change of the editor's content. */
  readonly onInput: (buffer: EditorText) => void;
  /** How the editor shows the text, and whether the preview shows beside it (all off by default). */
  readonly editorPrefs?: EditorPrefs;
  /** Whether the extended renderer renders (for the preview beside the editor). */
  readonly extended?: boolean;
  /** Told when the editor could not be loaded. */
  readonly onEditorFailed?: (reason: unknown) => void;
  /** The pane's handle for the rest of the page; the view attaches what it shows. */
  readonly handle: ArticleHandle;
  /** Shown in the empty state below its invitation (the recent documents). */
  readonly emptyExtra?: ComponentChildren;
  /** Shown over the top of the pane, staying there as it scrolls (the find bar). */
  readonly overlay?: ComponentChildren;
  /** Told when a part of the rendered document too large to lay out is shown as plain text. */
  readonly onShownAsText: () => void;
  /** How the rendered document's images show; without it they are left as written. */
  readonly images?: ImagePolicy | null;
  /** Links within and between documents; without it a fragment just scrolls. */
  readonly onLink?: ((action: LinkAction) => void) | null;
  /** Laid over the content, scrolling with it (the link hints' labels). */
  readonly layer?: ComponentChildren;
  /** Highlights the code of a rendered document as it comes into sight; without it code stays as rendered. */
  readonly colour?: Colourer | null;
}

/** The pane's progress bar (see paneProgress). */
type Bar = MutableRef<HTMLDivElement | null>;

function EmptyState({ children }: { children?: ComponentChildren }) {
  return (
    <div class="empty">
      <div class="empty-ivrel">{BRAND_GLYPH}</div>
      <p>
        Drop a <code>.md</code> or <code>.txt</code> file anywhere in the window,
        <br />
        or use <b>Open file…</b> above.
      </p>
      {children}
    </div>
  );
}

/** Set on an article whose preformatted blocks wrap their lines (see wrapsBlocks). */
const WRAPS_BLOCKS = "data-wrap-blocks";

/** Whether the page shows its dark mode. */
function darkPage(): boolean {
  return document.documentElement.getAttribute("data-theme") !== "light";
}

/** Each document's code colours, kept while the document is. */
const coloursOf = new WeakMap<HtmlDocument, CodeColours>();

function coloursFor(doc: HtmlDocument, colour: Colourer | null): CodeColours | null {
  if (!colour) return null;
  let colours = coloursOf.get(doc);
  if (!colours) {
    colours = new CodeColours(colour);
    coloursOf.set(doc, colours);
  }
  return colours;
}

/** The heights `known` keeps, when they are of `doc`. */
function knownOf(
  known: { doc: DocRef; heights: KnownHeights } | null,
  doc: DocRef | null,
): KnownHeights | null {
  return known && known.doc === doc ? known.heights : null;
}

/** Content laid out in chunks in `root`, scrolling in `scroller`, put on show through the handle. */
interface Shown {
  readonly view: ChunkView;
  readonly content: ChunkedContent;
}

/** Lays out `source` in `root` (scrolling in `scroller`) and puts it on show as `kind` through the handle. */
function showChunks(
  handle: ArticleHandle,
  pane: HTMLElement | null,
  root: HTMLElement,
  scroller: HTMLElement,
  kind: ShownKind,
  source: ChunkSource,
  chunkClass: string,
  model: (view: ChunkView) => ChunkedContent,
  known: KnownHeights | null,
): Shown {
  handle.inserting();
  const view = new ChunkView(root, scroller, source, {
    chunkClass,
    ...(known ? { known } : {}),
  });
  const content = model(view);
  handle.attach(pane, kind === "raw" ? root : (root.closest("article") ?? root), kind, content);
  view.start();
  handle.inserted();
  return { view, content };
}

/**
 * The document article; empty, with the pane's bar pending, while there is no
 * content yet. Its content is laid out in chunks (see ChunkView): only those
 * near the reader hold their content. New content for the same article (a
 * document read again) keeps the pane's scroll offset.
 */
function DocArticle({
  doc,
  content,
  handle,
  bar,
  onShownAsText,
  images,
  links,
  colour,
}: {
  doc: DocRef | null;
  content: RenderedDocument | null;
  handle: ArticleHandle;
  bar: Bar;
  onShownAsText: () => void;
  images: ImagePolicy | null;
  links: LinkContext;
  colour: Colourer | null;
}) {
  const ref = useRef<HTMLElement>(null);
  const shownAsText = useRef(onShownAsText);
  shownAsText.current = onShownAsText;
  // New content goes in under the images' policy of its moment; a later
  // policy (web images loaded) reaches the images already in.
  const policy = useRef(images);
  policy.current = images;
  const colourer = useRef(colour);
  colourer.current = colour;
  // The heights the last content's chunks had: new content of the document keeps its place.
  const known = useRef<{ doc: DocRef; heights: KnownHeights } | null>(null);
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article) return undefined;
    const pane = article.closest<HTMLElement>(".pane");
    if (!content) {
      article.replaceChildren();
      handle.attach(pane, article, "rendered");
      showProgress(bar.current, "pending");
      return () => {
        handle.leaving();
        showProgress(bar.current, null);
        handle.attach(null, null, null);
      };
    }
    article.toggleAttribute(WRAPS_BLOCKS, content.kind === "html" && wrapsBlocks(content.html));
    let shown: Shown;
    if (content.kind === "plain") {
      let pre = article.querySelector<HTMLElement>(":scope > pre.ivrel-plain");
      if (!pre || article.childElementCount !== 1) {
        pre = document.createElement("pre");
        pre.className = "ivrel-plain";
        article.replaceChildren(pre);
      }
      const source = new TextPieces(withoutBom(content.text));
      shown = showChunks(
        handle,
        pane,
        pre,
        pane ?? article,
        "rendered",
        source,
        "text-chunk",
        (v) => source.content(v),
        knownOf(known.current, doc),
      );
    } else {
      let view: ChunkView | null = null;
      let model: ChunkedContent | null = null;
      const source = new RenderedChunks(content, {
        images: () => policy.current,
        onPlain: () => shownAsText.current(),
        // Only extended Markdown colours its code.
        colours: content.extended ? coloursFor(content, colourer.current) : null,
        dark: darkPage,
        changed: (i) => {
          model?.changed(i);
          handle.changed();
        },
        holds: (i) => view?.holds(i) ?? false,
        progress: (share) => showProgress(bar.current, share),
      });
      shown = showChunks(
        handle,
        pane,
        article,
        pane ?? article,
        "rendered",
        source,
        "doc-chunk",
        (v) => {
          view = v;
          model = source.content(v);
          return model;
        },
        knownOf(known.current, doc),
      );
    }
    // Diagrams drawn again when the page changes between dark and light.
    const stopRedrawing =
      content.kind === "html" && content.html.includes('class="mermaid"')
        ? redrawInEachMode(article, darkPage)
        : () => {};
    return () => {
      stopRedrawing();
      handle.leaving();
      known.current = doc ? { doc, heights: shown.view.known() } : null;
      shown.view.dispose();
      showProgress(bar.current, null);
      handle.attach(null, null, null);
    };
  }, [content, handle, bar, doc]);
  const placed = useRef({ images, content });
  useLayoutEffect(() => {
    const before = placed.current;
    placed.current = { images, content };
    const article = ref.current;
    if (before.images === images || !article || !images) return;
    loadHeldImages(article, images);
    // A diagram asks for its images as it is drawn: drawn again, it may now have them.
    if (before.content === content && article.querySelector(`figure.${DIAGRAM_CLASS}`))
      void drawDiagrams(article, darkPage(), true);
  }, [images, content]);
  return (
    <article
      class="doc"
      data-extended={content?.kind === "html" && content.extended ? "" : undefined}
      ref={ref}
      onClick={(event) => onDocumentClick(event, links)}
      onSubmit={onDocumentSubmit}
      onErrorCapture={onDocumentError}
    />
  );
}

/** The source as preformatted text, laid out in pieces near the reader; it scrolls itself. */
function RawText({
  text,
  handle,
  doc,
}: {
  text: string;
  handle: ArticleHandle;
  doc: DocRef | null;
}) {
  const ref = useRef<HTMLPreElement>(null);
  const known = useRef<{ doc: DocRef; heights: KnownHeights } | null>(null);
  useLayoutEffect(() => {
    const pre = ref.current;
    if (!pre) return undefined;
    const source = new TextPieces(text);
    const shown = showChunks(
      handle,
      pre.closest<HTMLElement>(".pane"),
      pre,
      pre,
      "raw",
      source,
      "text-chunk",
      (v) => source.content(v),
      knownOf(known.current, doc),
    );
    return () => {
      handle.leaving();
      known.current = doc ? { doc, heights: shown.view.known() } : null;
      shown.view.dispose();
      handle.attach(null, null, null);
    };
  }, [text, handle, doc]);
  return <pre class="raw" ref={ref} />;
}

const NO_OPTIONS: EditorPrefs = { "line-numbers": false, spelling: false, "preview-beside": false };

function RenderedView({
  doc,
  working,
  article,
  handle,
  bar,
  onShownAsText,
  images,
  links,
  colour,
}: {
  doc: DocRef | null;
  working: ThemeTokens | null;
  article: RenderedDocument | null;
  handle: ArticleHandle;
  bar: Bar;
  onShownAsText: () => void;
  images: ImagePolicy | null;
  links: LinkContext;
  colour: Colourer | null;
}) {
  return (
    // Keyed so that leaving a theme drops the inline properties with the element.
    <div
      key={working ? "themed" : "plain"}
      class={working ? "doc-stage themed" : "doc-stage"}
      style={working ? themeVars(working) : undefined}
    >
      <DocArticle
        doc={doc}
        content={article}
        handle={handle}
        bar={bar}
        onShownAsText={onShownAsText}
        images={images}
        links={links}
        colour={colour}
      />
    </div>
  );
}

export function DocumentView(props: DocumentViewProps) {
  const { doc, shown, editing, view, zoom, working, article, onInput, handle, onShownAsText } =
    props;
  const bar = useRef<HTMLDivElement>(null);
  const paneStyle = { fontSize: `${zoom}%`, "--ivrel-zoom": String(zoom / 100) };
  const images = props.images ?? null;
  const links: LinkContext = { base: images?.base ?? null, onLink: props.onLink ?? null };
  let content: JSX.Element;
  if (!doc) {
    content = <EmptyState>{props.emptyExtra}</EmptyState>;
  } else if (view === "rendered") {
    content = (
      <RenderedView
        doc={doc}
        working={working}
        article={article}
        handle={handle}
        bar={bar}
        onShownAsText={onShownAsText}
        images={images}
        links={links}
        colour={props.colour ?? null}
      />
    );
  } else if (editing && props.buffer !== null) {
    const prefs = props.editorPrefs ?? NO_OPTIONS;
    content = (
      <EditorPane
        buffer={props.buffer}
        onInput={onInput}
        handle={handle}
        options={{ lineNumbers: prefs["line-numbers"], spelling: prefs.spelling }}
        preview={
          prefs["preview-beside"] && doc && isMarkdownName(doc.name)
            ? { extended: props.extended ?? false, working, images, links }
            : null
        }
        {...(props.onEditorFailed ? { onFailed: props.onEditorFailed } : {})}
      />
    );
  } else {
    content = <RawText text={withoutBom(shown)} handle={handle} doc={doc} />;
  }
  return (
    // Focusable from the page alone, so the keyboard can come back to the document.
    <main
      class="pane"
      tabIndex={-1}
      style={paneStyle}
      onCopy={(event) => copyExactText(event, handle.chunked())}
    >
      {props.overlay && <div class="pane-dock">{props.overlay}</div>}
      <div
        class="pane-progress"
        ref={bar}
        role="progressbar"
        aria-label="Document coming in"
        aria-valuemin={0}
        aria-valuemax={100}
      >
        <div class="pane-progress-fill" />
      </div>
      {props.layer}
      {content}
    </main>
  );
}
