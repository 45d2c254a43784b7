// Syntax highlighting of fenced code that names a language, by highlight.js
// with its common languages (no guessing for a block without one), put into
// HTML already rendered: the render that shows the document records each
// such block's markup (see `recordCode`), and highlighting replaces exactly
// those, so the document is not parsed a second time. A block over
// BLOCK_LIMIT, or any block once the budget is spent, stays plain, so a huge
// document still ends in good time. Each highlighted block is answered, so
// the page can put its colours into the block it already shows.
import hljs from "highlight.js/lib/common";
// Types only: this chunk loads into the render worker later, and importing the
// worker's own modules would have the worker run its script a second time.
import type { CodeMarkup, RecordedCode } from "./codeBlocks";

/** The longest block that is highlighted, in characters. */
export const BLOCK_LIMIT = 200 * 1024;

/** One highlighted block: its text as the first render showed it, and its highlighted HTML. */
export interface CodeHighlight {
  readonly text: string;
  readonly html: string;
}

/**
 * `html` with the recorded `blocks` highlighted, in order: `budgetMs` of
 * highlighting in all, measured by `now`; later blocks stay plain. Each block
 * gets the markup `plainCode` writes around its highlighted text.
 */
export function highlightInto(
  html: string,
  blocks: readonly RecordedCode[],
  budgetMs: number,
  plainCode: CodeMarkup,
  now: () => number = () => performance.now(),
): { html: string; blocks: CodeHighlight[] } {
  const done: CodeHighlight[] = [];
  let out = "";
  let cursor = 0;
  let spent = 0;
  for (const block of blocks) {
    if (spent >= budgetMs) break;
    if (block.text.length > BLOCK_LIMIT || !hljs.getLanguage(block.lang)) continue;
    const at = html.indexOf(block.html, cursor);
    if (at < 0) continue;
    const start = now();
    const value = hljs.highlight(block.text, { language: block.lang, ignoreIllegals: true }).value;
    spent += now() - start;
    out += html.slice(cursor, at) + plainCode(value, block.lang, true);
    cursor = at + block.html.length;
    done.push({ text: block.text, html: value });
  }
  return { html: out + html.slice(cursor), blocks: done };
}
