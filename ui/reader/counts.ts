// The document's word count and reading time as the status line shows them.
import { countText, type RenderedDocument } from "../render/document";

/** A reader's pace, for the reading time. */
export const WORDS_PER_MINUTE = 200;

/** "1,234 words · 6 min read"; "1 word · 1 min read"; "0 words". */
export function countsText(words: number): string {
  const counted = `${words.toLocaleString("en-US")} ${words === 1 ? "word" : "words"}`;
  if (words === 0) return counted;
  return `${counted} · ${Math.max(1, Math.round(words / WORDS_PER_MINUTE))} min read`;
}

/**
 * The words of a document: its render's count for Markdown (the text a
 * reader sees, not the markup; null until the render is in), the shown
 * text's for plain text and for a render that was stopped.
 */
export function wordsOf(
  rendered: RenderedDocument | null,
  shown: string,
  markdown: boolean,
): number | null {
  if (rendered?.kind === "html") return rendered.counts.words;
  if (markdown && rendered === null) return null;
  return countText(shown).words;
}
