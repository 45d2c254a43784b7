// Highlighted code put into the code blocks a view already shows, in place
// (no new insertion, no jump of the scroll position).
import type { CodeHighlight } from "../text/extras/highlight";
import { SLICE_MS, inSlices, tasks, type Scheduler } from "./insertHtml";
import { sanitizeChildren } from "./sanitize";

/** Blocks judged by one sanitizer call, which has a cost of its own besides theirs. */
const BATCH = 64;

/** The most a slice may work, however long the page takes between slices. */
const LONGEST_SLICE_MS = 250;

/** How highlighted blocks go in; the defaults are insertHtml's. */
export interface HighlightOptions {
  readonly scheduler?: Scheduler;
  readonly sliceMs?: number;
  /** Told how many blocks were coloured once the last is in (or the first missing is met). */
  readonly onDone?: (coloured: number) => void;
}

/**
 * Puts the highlighted HTML of `blocks` into the code blocks of `article`
 * that show their text, in document order: a block that has been changed
 * since (shown as plain text, or not there) is passed over, and the first
 * that the article no longer has ends the work. Each block's HTML goes
 * through the sanitizer first. A long document's thousands of blocks go in
 * for about a slice's work per task, so the page answers in between. Answers
 * a function that stops what is left.
 */
export function applyHighlights(
  article: HTMLElement,
  blocks: readonly CodeHighlight[],
  { scheduler = tasks, sliceMs = SLICE_MS, onDone = () => {} }: HighlightOptions = {},
): () => void {
  const codes = article.querySelectorAll<HTMLElement>("pre > code");
  // Parsed and sanitized in a template's inert document, where nothing loads or runs.
  const template = document.createElement("template");
  const box = template.content.ownerDocument.createElement("div");
  let next = 0;
  let at = 0;
  let done = 0;
  let ended = false;

  /** Colours up to BATCH blocks with one sanitizer call. */
  const batch = (): void => {
    const targets: HTMLElement[] = [];
    box.replaceChildren();
    while (targets.length < BATCH && at < blocks.length) {
      const block = blocks[at]!;
      const text = block.text.replace(/\n$/, "") + "\n";
      let code: HTMLElement | undefined;
      while (next < codes.length && !code) {
        const candidate = codes[next++]!;
        if (candidate.textContent === text) code = candidate;
      }
      if (!code) {
        ended = true;
        break;
      }
      at++;
      template.innerHTML = block.html.replace(/\n$/, "") + "\n";
      // Each block in a holder of its own, so that nothing of one can reach another.
      const holder = box.ownerDocument.createElement("div");
      holder.append(template.content);
      box.append(holder);
      targets.push(code);
    }
    if (targets.length) {
      sanitizeChildren(box, true);
      targets.forEach((code, i) => code.replaceChildren(...box.children[i]!.childNodes));
      done += targets.length;
    }
  };

  return inSlices(batch, () => !ended && at < blocks.length, {
    scheduler,
    // Between two slices the page lays the article out again, which on a long
    // article takes longer than a slice: a slice then works as long as the
    // page took, so that laying out is at most half of the time.
    budget: (pageMs) => Math.max(sliceMs, Math.min(pageMs ?? 0, LONGEST_SLICE_MS)),
    onDone: () => onDone(done),
  });
}
