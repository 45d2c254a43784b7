// The document pane: the empty state, the rendered view, the raw view and the
// editor, as the reader window's state says. It holds no state of its own.
import type { JSX } from "preact";
import { useLayoutEffect, useRef, type MutableRef } from "preact/hooks";
import { themeVars, type ThemeTokens } from "./appearance/themes";
import { BRAND_GLYPH } from "./brand";
import { fragmentTarget, linkAction } from "./links";
import { showProgress } from "./paneProgress";
import { copyExactText } from "./render/copyText";
import { insertHtml, insertText, type TextOptions } from "./render/insertHtml";
import type { ViewMode } from "./readerState";
import type { DocRef } from "./sources/types";

/**
 * The rendered view's content: a document's HTML (sanitized on its way in), or
 * text shown as it is (a plain document, or one whose render was stopped).
 */
export type ArticleContent =
  | { readonly kind: "html"; readonly html: string }
  | { readonly kind: "plain"; readonly text: string };

export interface DocumentViewProps {
  readonly doc: DocRef | null;
  /** The text on show: the edit buffer while editing, else the text. */
  readonly shown: string;
  readonly editing: boolean;
  readonly view: ViewMode;
  /** Percent. */
  readonly zoom: number;
  readonly working: ThemeTokens | null;
  /** What the rendered view shows of `shown`; null while it is being rendered. */
  readonly article: ArticleContent | null;
  /** Every change of the editor's content, with its whole text. */
  readonly onInput: (text: string) => void;
  /** Told when a part of the rendered document too large to lay out is shown as plain text. */
  readonly onShownAsText: () => void;
}

type Bar = MutableRef<HTMLDivElement | null>;

/** Keeps link clicks inside the page: outside links open elsewhere, fragments scroll. */
function onDocumentClick(event: JSX.TargetedMouseEvent<HTMLElement>): void {
  const target = event.target;
  if (!(target instanceof Element)) return;
  const link = target.closest("a[href], area[href]");
  if (!link || !event.currentTarget.contains(link)) return;
  event.preventDefault();
  const action = linkAction(link.getAttribute("href") ?? "", window.location.href);
  if (action.type === "external") {
    window.open(action.href, "_blank", "noopener");
  } else if (action.type === "fragment") {
    fragmentTarget(event.currentTarget, action.id)?.scrollIntoView();
  }
}

/** Forms in a document's raw HTML must not submit the page away. */
function onDocumentSubmit(event: Event): void {
  event.preventDefault();
}

function EmptyState() {
  return (
    <div class="empty">
      <div class="empty-ivrel">{BRAND_GLYPH}</div>
      <p>
        Drop a <code>.md</code> or <code>.txt</code> file anywhere in the window,
        <br />
        or use <b>Open file…</b> above.
      </p>
    </div>
  );
}

interface FillOptions extends TextOptions {
  readonly onPlain: () => void;
}

/** Fills the article: HTML as markup, plain text as the text of one preformatted block. */
function fill(article: HTMLElement, content: ArticleContent, options: FillOptions): () => void {
  if (content.kind === "html") return insertHtml(article, content.html, options);
  const pre = document.createElement("pre");
  pre.className = "ivrel-plain";
  article.replaceChildren(pre);
  return insertText(pre, content.text, { ...options, busy: article });
}

/**
 * The document article; empty, with the pane's bar pending, while there is
 * no content yet. New content for the same article (a document read again)
 * keeps the pane's scroll offset, also while a large document goes in a
 * slice at a time.
 */
function DocArticle({
  content,
  bar,
  onShownAsText,
}: {
  content: ArticleContent | null;
  bar: Bar;
  onShownAsText: () => void;
}) {
  const ref = useRef<HTMLElement>(null);
  const shownAsText = useRef(onShownAsText);
  shownAsText.current = onShownAsText;
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article) return undefined;
    if (!content) {
      article.removeAttribute("aria-busy");
      article.replaceChildren();
      showProgress(bar.current, "pending");
      return () => showProgress(bar.current, null);
    }
    const pane = article.closest<HTMLElement>(".pane");
    const top = pane?.scrollTop ?? 0;
    const stopFill = fill(article, content, {
      onProgress: (share) => showProgress(bar.current, share),
      onPlain: () => shownAsText.current(),
    });
    const stop = () => {
      stopFill();
      showProgress(bar.current, null);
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
  }, [content, bar]);
  return <article class="doc" ref={ref} onClick={onDocumentClick} onSubmit={onDocumentSubmit} />;
}

/** The source as preformatted text; a long one goes in a block of lines at a time. */
function RawText({ text, bar }: { text: string; bar: Bar }) {
  const ref = useRef<HTMLPreElement>(null);
  useLayoutEffect(() => {
    const pre = ref.current;
    if (!pre) return undefined;
    const stop = insertText(pre, text, { onProgress: (share) => showProgress(bar.current, share) });
    return () => {
      stop();
      showProgress(bar.current, null);
    };
  }, [text, bar]);
  return <pre class="raw" ref={ref} />;
}

function RenderedView({
  working,
  article,
  bar,
  onShownAsText,
}: {
  working: ThemeTokens | null;
  article: ArticleContent | null;
  bar: Bar;
  onShownAsText: () => void;
}) {
  return (
    // Keyed so that leaving a theme drops the inline properties with the element.
    <div
      key={working ? "themed" : "plain"}
      class={working ? "doc-stage themed" : "doc-stage"}
      style={working ? themeVars(working) : undefined}
    >
      <DocArticle content={article} bar={bar} onShownAsText={onShownAsText} />
    </div>
  );
}

export function DocumentView(props: DocumentViewProps) {
  const { doc, shown, editing, view, zoom, working, article, onInput, onShownAsText } = props;
  const bar = useRef<HTMLDivElement>(null);
  const paneStyle = { fontSize: `${zoom}%`, "--ivrel-zoom": String(zoom / 100) };
  let content: JSX.Element;
  if (!doc) {
    content = <EmptyState />;
  } else if (view === "rendered") {
    content = (
      <RenderedView working={working} article={article} bar={bar} onShownAsText={onShownAsText} />
    );
  } else if (editing) {
    content = (
      <textarea
        class="editor"
        spellcheck={false}
        value={shown}
        onInput={(e) => onInput(e.currentTarget.value)}
      />
    );
  } else {
    content = <RawText text={shown} bar={bar} />;
  }
  return (
    <main class="pane" style={paneStyle} onCopy={copyExactText}>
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
      {content}
    </main>
  );
}
