// A document's code highlighted as it comes into sight: the blocks of a part
// of the document just laid out go to the render worker, and their colours
// into the blocks as they answer; a part laid out again later takes the
// colours it had at once. The whole document's highlighting costs no more
// than a budget, however much code it holds.
import type { CodeHighlight } from "../text/extras/highlight";
import { applyHighlights } from "./highlighted";

/** A block of code as the view shows it: its language and text. */
export interface CodeToColour {
  readonly lang: string;
  readonly text: string;
}

/** Highlights blocks of code off the page's thread (the render worker); null when it could not. */
export type Colourer = (
  blocks: readonly CodeToColour[],
) => Promise<readonly (string | null)[] | null>;

/**
 * What a block costs, besides its characters: finding it, judging its
 * markup, laying it out again.
 */
export const BLOCK_COST = 256;

/** The most a document's highlighting costs (see BLOCK_COST): a megabyte of code, or some 3,000 short blocks. */
export const COLOUR_BUDGET = 1024 * 1024;

/** Languages that are drawn or typeset rather than highlighted. */
const DRAWN = new Set(["mermaid", "math"]);

/** The plain code blocks of `root` that name a language, in order. */
export function plainBlocks(root: ParentNode): { code: HTMLElement; lang: string }[] {
  const out: { code: HTMLElement; lang: string }[] = [];
  for (const code of root.querySelectorAll<HTMLElement>("pre > code")) {
    if (code.firstElementChild) continue;
    const lang = /(?:^|\s)language-(\S+)/.exec(code.className)?.[1];
    if (lang && !DRAWN.has(lang)) out.push({ code, lang });
  }
  return out;
}

/** One document's colours, part by part. Page thread only. */
export class CodeColours {
  private readonly known = new Map<number, CodeHighlight[]>();
  private readonly asked = new Set<number>();
  private spent = 0;

  constructor(
    private readonly colourer: Colourer,
    private readonly budget = COLOUR_BUDGET,
  ) {}

  /**
   * Colours the code of part `key`, laid out in `root`: at once with the
   * colours it had before, else once the worker answers, while `still()`
   * says `root` shows that part. `coloured` hears of each change.
   */
  colour(key: number, root: HTMLElement, still: () => boolean, coloured: () => void): void {
    const known = this.known.get(key);
    if (known) {
      if (known.length > 0) applyHighlights(root, known, { onDone: coloured });
      return;
    }
    if (this.asked.has(key)) return;
    const blocks: CodeToColour[] = [];
    for (const { code, lang } of plainBlocks(root)) {
      const text = code.textContent ?? "";
      const cost = text.length + BLOCK_COST;
      if (this.spent + cost > this.budget) break;
      this.spent += cost;
      blocks.push({ lang, text });
    }
    if (blocks.length === 0) return;
    this.asked.add(key);
    void this.colourer(blocks).then((html) => {
      this.asked.delete(key);
      if (!html) return;
      const done: CodeHighlight[] = [];
      html.forEach((h, i) => {
        if (h !== null) done.push({ text: blocks[i]!.text, html: h });
      });
      this.known.set(key, done);
      if (done.length > 0 && still()) applyHighlights(root, done, { onDone: coloured });
    });
  }
}
