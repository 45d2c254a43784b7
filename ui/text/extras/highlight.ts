// Syntax highlighting of fenced code that names a language, by highlight.js
// with its common languages (no guessing for a block without one), put into
// HTML already rendered: the render that shows the document records each
// such block's markup (see `recordCode`), and highlighting replaces exactly
// those, so the document is not parsed a second time. A block over
// BLOCK_LIMIT, or any block once the budget is spent, stays plain, so a huge
// document still ends in good time, and the page, which puts each highlighted
// block's colours into the block it already shows, has a bounded amount of
// work to do whatever the document.
import hljs from "highlight.js/lib/common";
// Types only: this chunk loads into the render worker later, and importing the
// worker's own modules would have the worker run its script a second time.
import type { CodeMarkup, RecordedCode } from "./codeBlocks";
import type { CodeToColour } from "../../render/codeColours";

/** The longest block that is highlighted, in characters. */
export const BLOCK_LIMIT = 200 * 1024;

/** One highlighted block: its text as the first render showed it, and its highlighted HTML. */
export interface CodeHighlight {
  readonly text: string;
  readonly html: string;
}

/**
 * What highlighting a block costs, in characters of code: its text, plus
 * what the page pays for each block besides its text (finding it, judging
 * its markup, laying it out again).
 */
export const BLOCK_COST = 256;

/**
 * The most a document's highlighting may cost (see BLOCK_COST): a megabyte
 * of code, or some 3,000 short blocks. Past it, the rest of the code stays
 * plain.
 */
export const HIGHLIGHT_BUDGET = 1024 * 1024;

/**
 * `html` with the recorded `blocks` highlighted, in order, while their cost
 * (see BLOCK_COST) stays within `budget`: the first block that would take it
 * past the budget, and every block after it, stay plain. Each block gets the
 * markup `plainCode` writes around its highlighted text.
 */
export function highlightInto(
  html: string,
  blocks: readonly RecordedCode[],
  budget: number,
  plainCode: CodeMarkup,
): { html: string; blocks: CodeHighlight[] } {
  const done: CodeHighlight[] = [];
  let out = "";
  let cursor = 0;
  let spent = 0;
  for (const block of blocks) {
    if (block.text.length > BLOCK_LIMIT || !hljs.getLanguage(block.lang)) continue;
    const at = html.indexOf(block.html, cursor);
    if (at < 0) continue;
    spent += block.text.length + BLOCK_COST;
    if (spent > budget) break;
    const value = hljs.highlight(block.text, { language: block.lang, ignoreIllegals: true }).value;
    out += html.slice(cursor, at) + plainCode(value, block.lang, true);
    cursor = at + block.html.length;
    done.push({ text: block.text, html: value });
  }
  return { html: out + html.slice(cursor), blocks: done };
}

/**
 * The highlighted HTML of each of `blocks`, in order; null for a block left
 * plain (a language highlight.js lacks, a block over BLOCK_LIMIT).
 */
export function colourBlocks(blocks: readonly CodeToColour[]): (string | null)[] {
  return blocks.map(({ lang, text }) =>
    text.length > BLOCK_LIMIT || !hljs.getLanguage(lang)
      ? null
      : hljs.highlight(text, { language: lang, ignoreIllegals: true }).value,
  );
}
