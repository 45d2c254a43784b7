// The document pane: the empty state, the rendered view, the raw view and the
// editor, as the reader window's state says. It holds no state of its own.
import type { ComponentChildren, JSX } from "preact";
import { useLayoutEffect, useRef, type MutableRef } from "preact/hooks";
import type { ThemeTokens } from "./appearance/presets";
import { themeVars } from "./appearance/themeCss";
import { ArticleHandle, type ShownKind } from "./article/articleHandle";
import { BRAND_GLYPH } from "./brand";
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
import { showProgress, type Progress } from "./paneProgress";
import { copyExactText } from "./render/copyText";
import { applyHighlights, isHighlighted } from "./render/highlighted";
import { loadHeldImages, type ImagePolicy } from "./render/images";
import { DIAGRAM_CLASS, drawDiagrams, redrawInEachMode } from "./render/mermaid";
import { insertHtml, insertText, type TextOptions } from "./render/insertHtml";
import { wrapsBlocks } from "./render/layoutBudget";
import { viewPreparer } from "./render/prepare";
import type { ViewMode } from "./readerState";
import type { RenderedDocument } from "./render/document";
import type { DocRef } from "./sources/types";
import { withoutBom } from "./text/byteOrderMark";
import { isMarkdownName } from "./text/names";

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

interface FillOptions extends TextOptions {
  readonly onPlain: () => void;
  /** How the document's images show; null leaves them as written. */
  readonly images: ImagePolicy | null;
}

/** Set on an article whose preformatted blocks wrap their lines (see wrapsBlocks). */
const WRAPS_BLOCKS = "data-wrap-blocks";

/** The most nodes such an article takes in between two layouts. */
const BLOCKS_BATCH = 1024;

/** Fills the article: HTML as markup, plain text as the text of one preformatted block. */
function fill(article: HTMLElement, content: RenderedDocument, options: FillOptions): () => void {
  const wraps = content.kind === "html" && wrapsBlocks(content.html);
  article.toggleAttribute(WRAPS_BLOCKS, wraps);
  if (content.kind === "html") {
    const sanitize = viewPreparer(content.extended === true, options.images ?? undefined);
    // A long document's beginning goes in a slice at a time as the whole would,
    // so that the first screen is not held up by the rest of the beginning.
    const partial = content.partial ? { from: 0 } : {};
    const mark = content.mark ? { mark: content.mark } : {};
    // Thousands of blocks lay out far slower than their text says: fewer at a time.
    const blocks = wraps ? { maxBatch: BLOCKS_BATCH } : {};
    return insertHtml(article, content.html, {
      ...options,
      sanitize,
      ...partial,
      ...mark,
      ...blocks,
    });
  }
  const pre = document.createElement("pre");
  pre.className = "ivrel-plain";
  article.replaceChildren(pre);
  return insertText(pre, withoutBom(content.text), { ...options, busy: article });
}

/** Whether the page shows its dark mode. */
function darkPage(): boolean {
  return document.documentElement.getAttribute("data-theme") !== "light";
}

/**
 * The extras the page adds to a shown document once it is all in: the
 * highlighted code of a second answer, put into the blocks in place, and the
 * diagrams, drawn (and drawn again when the page changes between dark and light).
 */
function useExtras(
  ref: { current: HTMLElement | null },
  base: RenderedDocument | null,
  content: RenderedDocument | null,
  handle: ArticleHandle,
): void {
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article || !content || content === base || !isHighlighted(content)) return undefined;
    let live = true;
    let stop = () => {};
    void handle.settled().then(() => {
      if (live) stop = applyHighlights(article, content.highlights);
    });
    return () => {
      live = false;
      stop();
    };
  }, [content, base, handle]);
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article || base?.kind !== "html" || !base.html.includes('class="mermaid"'))
      return undefined;
    let live = true;
    void handle.settled().then(() => {
      if (live) void drawDiagrams(article, darkPage());
    });
    const stopRedrawing = redrawInEachMode(article, darkPage);
    return () => {
      live = false;
      stopRedrawing();
    };
  }, [base, handle]);
}

/** Puts `el` on show through the handle while it is mounted, and `fill`s it in as it changes. */
function useShown(
  handle: ArticleHandle,
  kind: ShownKind,
  el: { current: HTMLElement | null },
): void {
  useLayoutEffect(() => {
    const shown = el.current;
    handle.attach(shown?.closest<HTMLElement>(".pane") ?? null, shown, kind);
    return () => {
      handle.leaving();
      handle.attach(null, null, null);
    };
  }, [handle, kind]);
}

/** Runs an insertion with the handle told when it starts and ends. */
function inserting(handle: ArticleHandle, insert: (onDone: () => void) => () => void): () => void {
  handle.inserting();
  let done = false;
  const stop = insert(() => {
    done = true;
    handle.inserted();
  });
  return () => {
    stop();
    // An insertion cut short (new content, or the view leaving) is over too.
    if (!done) handle.inserted();
  };
}

/**
 * The document article; empty, with the pane's bar pending, while there is no
 * content yet. New content for the same article (a document read again) keeps
 * the pane's scroll offset, also while a large document goes in a slice at a
 * time, with the bar showing how much is in.
 */
function DocArticle({
  content,
  handle,
  bar,
  onShownAsText,
  images,
  links,
}: {
  content: RenderedDocument | null;
  handle: ArticleHandle;
  bar: Bar;
  onShownAsText: () => void;
  images: ImagePolicy | null;
  links: LinkContext;
}) {
  const ref = useRef<HTMLElement>(null);
  const shownAsText = useRef(onShownAsText);
  shownAsText.current = onShownAsText;
  useShown(handle, "rendered", ref);
  // New content goes in under the images' policy of its moment; a later
  // policy (web images loaded) reaches the images already in.
  const policy = useRef(images);
  policy.current = images;
  // A highlighted second answer fills nothing anew: its colours go into what is shown.
  const base = isHighlighted(content) ? content.highlightOf : content;
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article) return undefined;
    const progress = (p: Progress) => showProgress(bar.current, p);
    const pane = article.closest<HTMLElement>(".pane");
    const top = pane?.scrollTop ?? 0;
    const filling = inserting(handle, (onDone) =>
      fill(article, base ?? NOTHING, {
        onDone,
        onProgress: progress,
        onPlain: () => shownAsText.current(),
        images: policy.current,
      }),
    );
    if (!base) progress("pending");
    const stop = () => {
      handle.leaving();
      filling();
      progress(null);
    };
    if (!pane || top === 0 || !article.hasAttribute("aria-busy")) return stop;
    const keep = new MutationObserver(() => {
      pane.scrollTop = top;
      if (pane.scrollTop >= top || !article.hasAttribute("aria-busy")) keep.disconnect();
    });
    keep.observe(article, { childList: true, attributes: true, attributeFilter: ["aria-busy"] });
    return () => {
      keep.disconnect();
      stop();
    };
  }, [base, handle, bar]);
  useExtras(ref, base, content, handle);
  const placed = useRef({ images, base });
  useLayoutEffect(() => {
    const before = placed.current;
    placed.current = { images, base };
    const article = ref.current;
    if (before.images === images || !article || !images) return;
    loadHeldImages(article, images);
    // A diagram asks for its images as it is drawn: drawn again, it may now have them.
    if (before.base === base && article.querySelector(`figure.${DIAGRAM_CLASS}`))
      void drawDiagrams(article, darkPage(), true);
  }, [images, base]);
  return (
    <article
      class="doc"
      data-extended={base?.kind === "html" && base.extended ? "" : undefined}
      ref={ref}
      onClick={(event) => onDocumentClick(event, links)}
      onSubmit={onDocumentSubmit}
      onErrorCapture={onDocumentError}
    />
  );
}

/** The source as preformatted text; a long one goes in a block of lines at a time. */
function RawText({ text, handle, bar }: { text: string; handle: ArticleHandle; bar: Bar }) {
  const ref = useRef<HTMLPreElement>(null);
  useShown(handle, "raw", ref);
  useLayoutEffect(() => {
    const pre = ref.current;
    if (!pre) return undefined;
    const onProgress = (share: number) => showProgress(bar.current, share);
    const stop = inserting(handle, (onDone) => insertText(pre, text, { onDone, onProgress }));
    return () => {
      handle.leaving();
      stop();
      showProgress(bar.current, null);
    };
  }, [text, handle, bar]);
  return <pre class="raw" ref={ref} />;
}

const NO_OPTIONS: EditorPrefs = { "line-numbers": false, spelling: false, "preview-beside": false };

/** An empty article while the first render of a document is under way. */
const NOTHING: RenderedDocument = {
  kind: "html",
  html: "",
  outline: [],
  links: [],
  images: [],
  counts: { words: 0, characters: 0 },
};

function RenderedView({
  working,
  article,
  handle,
  bar,
  onShownAsText,
  images,
  links,
}: {
  working: ThemeTokens | null;
  article: RenderedDocument | null;
  handle: ArticleHandle;
  bar: Bar;
  onShownAsText: () => void;
  images: ImagePolicy | null;
  links: LinkContext;
}) {
  return (
    // Keyed so that leaving a theme drops the inline properties with the element.
    <div
      key={working ? "themed" : "plain"}
      class={working ? "doc-stage themed" : "doc-stage"}
      style={working ? themeVars(working) : undefined}
    >
      <DocArticle
        content={article}
        handle={handle}
        bar={bar}
        onShownAsText={onShownAsText}
        images={images}
        links={links}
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
        working={working}
        article={article}
        handle={handle}
        bar={bar}
        onShownAsText={onShownAsText}
        images={images}
        links={links}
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
    content = <RawText text={withoutBom(shown)} handle={handle} bar={bar} />;
  }
  return (
    // Focusable from the page alone, so the keyboard can come back to the document.
    <main class="pane" tabIndex={-1} style={paneStyle} onCopy={copyExactText}>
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
