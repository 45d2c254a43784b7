// A rendered document with its code highlighted, second to the same document
// without: the view colours the blocks it already shows of the first in
// place (no new insertion, no jump of the scroll position), and everything
// else (an export, a later showing) takes the highlighted HTML whole.
import type { CodeHighlight } from "../text/extras/highlight";
import type { HtmlDocument } from "./document";
import { sanitizeChildren } from "./sanitize";

export interface HighlightedDocument extends HtmlDocument {
  /** The same document without highlighting, as it was answered first. */
  readonly highlightOf: HtmlDocument;
  /** The blocks that were highlighted, in document order. */
  readonly highlights: readonly CodeHighlight[];
}

/** `doc` with its HTML replaced by the highlighted one; outline, addresses and counts stay. */
export function withHighlights(
  doc: HtmlDocument,
  html: string,
  highlights: readonly CodeHighlight[],
): HighlightedDocument {
  return { ...doc, html, highlightOf: doc, highlights };
}

/** Whether `doc` is a document's second, highlighted answer. */
export function isHighlighted(doc: unknown): doc is HighlightedDocument {
  return typeof doc === "object" && doc !== null && "highlightOf" in doc;
}

/**
 * Puts the highlighted HTML of `blocks` into the code blocks of `article`
 * that show their text, in document order: a block that has been changed
 * since (shown as plain text, or not there) is passed over. Each block's HTML
 * goes through the sanitizer first. Answers how many blocks were coloured.
 */
export function applyHighlights(article: HTMLElement, blocks: readonly CodeHighlight[]): number {
  const codes = article.querySelectorAll<HTMLElement>("pre > code");
  // Parsed and sanitized in a template's inert document, where nothing loads or runs.
  const template = document.createElement("template");
  const box = template.content.ownerDocument.createElement("div");
  let next = 0;
  let done = 0;
  for (const block of blocks) {
    const text = block.text.replace(/\n$/, "") + "\n";
    let code: HTMLElement | undefined;
    while (next < codes.length && !code) {
      const candidate = codes[next++]!;
      if (candidate.textContent === text) code = candidate;
    }
    if (!code) break;
    template.innerHTML = block.html.replace(/\n$/, "") + "\n";
    box.replaceChildren(template.content);
    sanitizeChildren(box, true);
    code.replaceChildren(...box.childNodes);
    done++;
  }
  return done;
}
