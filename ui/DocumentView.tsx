// The document pane: the empty state, the rendered view, the raw view and the
// editor, as the reader window's state says. It holds no state of its own.
import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { themeVars, type ThemeTokens } from "./appearance/themes";
import { BRAND_GLYPH } from "./brand";
import { fragmentTarget, linkAction } from "./links";
import { insertHtml, insertText } from "./render/insertHtml";
import type { ViewMode } from "./readerState";
import type { RenderedDocument } from "./render/document";
import type { DocRef } from "./sources/types";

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
  readonly article: RenderedDocument | null;
  /** Every change of the editor's content, with its whole text. */
  readonly onInput: (text: string) => void;
}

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

/** Fills the article: HTML as markup, plain text as the text of one preformatted block. */
function fill(article: HTMLElement, content: RenderedDocument): () => void {
  if (content.kind === "html") return insertHtml(article, content.html);
  const pre = document.createElement("pre");
  pre.className = "ivrel-plain";
  article.replaceChildren(pre);
  return insertText(pre, content.text, { busy: article });
}

/**
 * The document article. New content for the same article (a document read
 * again) keeps the pane's scroll offset, also while a large document goes in
 * a slice at a time.
 */
function DocArticle({ content }: { content: RenderedDocument }) {
  const ref = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article) return undefined;
    const pane = article.closest<HTMLElement>(".pane");
    const top = pane?.scrollTop ?? 0;
    const stop = fill(article, content);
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
  }, [content]);
  return <article class="doc" ref={ref} onClick={onDocumentClick} onSubmit={onDocumentSubmit} />;
}

/** The source as preformatted text; a long one goes in a block of lines at a time. */
function RawText({ text }: { text: string }) {
  const ref = useRef<HTMLPreElement>(null);
  useLayoutEffect(() => {
    const pre = ref.current;
    return pre ? insertText(pre, text) : undefined;
  }, [text]);
  return <pre class="raw" ref={ref} />;
}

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
}: {
  working: ThemeTokens | null;
  article: RenderedDocument | null;
}) {
  return (
    // Keyed so that leaving a theme drops the inline properties with the element.
    <div
      key={working ? "themed" : "plain"}
      class={working ? "doc-stage themed" : "doc-stage"}
      style={working ? themeVars(working) : undefined}
    >
      <DocArticle content={article ?? NOTHING} />
    </div>
  );
}

export function DocumentView(props: DocumentViewProps) {
  const { doc, shown, editing, view, zoom, working, article, onInput } = props;
  const paneStyle = { fontSize: `${zoom}%`, "--ivrel-zoom": String(zoom / 100) };
  let content: JSX.Element;
  if (!doc) {
    content = <EmptyState />;
  } else if (view === "rendered") {
    content = <RenderedView working={working} article={article} />;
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
    content = <RawText text={shown} />;
  }
  return (
    <main class="pane" style={paneStyle}>
      {content}
    </main>
  );
}
