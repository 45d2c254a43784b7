// The document pane: the empty state, the rendered view, the raw view and the
// editor, as the reader window's state says. It holds no state of its own.
import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import type { ThemeTokens } from "./appearance/presets";
import { themeVars } from "./appearance/themeCss";
import { ArticleHandle, type ShownKind } from "./article/articleHandle";
import { BRAND_GLYPH } from "./brand";
import { useEditor } from "./editor/useEditor";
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
  /** The pane's handle for the rest of the page; the view attaches what it shows. */
  readonly handle: ArticleHandle;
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
function fill(article: HTMLElement, content: RenderedDocument, onDone: () => void): () => void {
  if (content.kind === "html") return insertHtml(article, content.html, { onDone });
  const pre = document.createElement("pre");
  pre.className = "ivrel-plain";
  article.replaceChildren(pre);
  return insertText(pre, content.text, { busy: article, onDone });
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
    return () => handle.attach(null, null, null);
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
 * The document article. New content for the same article (a document read
 * again) keeps the pane's scroll offset, also while a large document goes in
 * a slice at a time.
 */
function DocArticle({ content, handle }: { content: RenderedDocument; handle: ArticleHandle }) {
  const ref = useRef<HTMLElement>(null);
  useShown(handle, "rendered", ref);
  useLayoutEffect(() => {
    const article = ref.current;
    if (!article) return undefined;
    const pane = article.closest<HTMLElement>(".pane");
    const top = pane?.scrollTop ?? 0;
    const stop = inserting(handle, (onDone) => fill(article, content, onDone));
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
  }, [content, handle]);
  return <article class="doc" ref={ref} onClick={onDocumentClick} onSubmit={onDocumentSubmit} />;
}

/** The source as preformatted text; a long one goes in a block of lines at a time. */
function RawText({ text, handle }: { text: string; handle: ArticleHandle }) {
  const ref = useRef<HTMLPreElement>(null);
  useShown(handle, "raw", ref);
  useLayoutEffect(() => {
    const pre = ref.current;
    return pre ? inserting(handle, (onDone) => insertText(pre, text, { onDone })) : undefined;
  }, [text, handle]);
  return <pre class="raw" ref={ref} />;
}

function Editor({
  text,
  onInput,
  handle,
}: {
  text: string;
  onInput: (text: string) => void;
  handle: ArticleHandle;
}) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useShown(handle, "editor", ref);
  const bindings = useEditor(ref, text, onInput);
  return (
    <textarea
      ref={ref}
      class="editor"
      spellcheck={false}
      aria-label="Document text"
      onInput={bindings.onInput}
      onKeyDown={bindings.onKeyDown}
    />
  );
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
  handle,
}: {
  working: ThemeTokens | null;
  article: RenderedDocument | null;
  handle: ArticleHandle;
}) {
  return (
    // Keyed so that leaving a theme drops the inline properties with the element.
    <div
      key={working ? "themed" : "plain"}
      class={working ? "doc-stage themed" : "doc-stage"}
      style={working ? themeVars(working) : undefined}
    >
      <DocArticle content={article ?? NOTHING} handle={handle} />
    </div>
  );
}

export function DocumentView(props: DocumentViewProps) {
  const { doc, shown, editing, view, zoom, working, article, onInput, handle } = props;
  const paneStyle = { fontSize: `${zoom}%`, "--ivrel-zoom": String(zoom / 100) };
  let content: JSX.Element;
  if (!doc) {
    content = <EmptyState />;
  } else if (view === "rendered") {
    content = <RenderedView working={working} article={article} handle={handle} />;
  } else if (editing) {
    content = <Editor text={shown} onInput={onInput} handle={handle} />;
  } else {
    content = <RawText text={shown} handle={handle} />;
  }
  return (
    <main class="pane" style={paneStyle}>
      {content}
    </main>
  );
}
