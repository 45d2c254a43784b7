// Syntax highlighting of fenced code that names a language, by highlight.js
// with its common languages (no guessing for a block without one). A block
// over BLOCK_LIMIT, or any block once the budget is spent, stays plain, so a
// huge document still ends in good time. Each highlighted block is recorded,
// so the page can put its colours into the block it already shows.
import hljs from "highlight.js/lib/common";
import { markedHighlight } from "marked-highlight";
import type { MarkedExtension } from "marked";
import { DRAWN_LANGUAGES } from "./detect";

/** The longest block that is highlighted, in characters. */
export const BLOCK_LIMIT = 200 * 1024;

/** One highlighted block: its text as the first render showed it, and its highlighted HTML. */
export interface CodeHighlight {
  readonly text: string;
  readonly html: string;
}

export interface HighlightRun {
  readonly extension: MarkedExtension;
  /** The blocks highlighted so far, in document order. */
  readonly blocks: CodeHighlight[];
}

/**
 * A highlighting extension for one render. `budgetMs` of highlighting in all,
 * measured by `now`; later blocks stay plain.
 */
export function highlighting(
  budgetMs: number,
  now: () => number = () => performance.now(),
): HighlightRun {
  const blocks: CodeHighlight[] = [];
  let spent = 0;
  const extension = markedHighlight({
    highlight(code: string, lang: string): string {
      if (!lang || DRAWN_LANGUAGES.has(lang) || code.length > BLOCK_LIMIT || spent >= budgetMs) {
        return code;
      }
      if (!hljs.getLanguage(lang)) return code;
      const start = now();
      const html = hljs.highlight(code, { language: lang, ignoreIllegals: true }).value;
      spent += now() - start;
      blocks.push({ text: code, html });
      return html;
    },
  });
  return { extension, blocks };
}
