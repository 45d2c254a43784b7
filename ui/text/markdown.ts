// Markdown to an HTML fragment: GitHub Flavored Markdown, soft line breaks kept
// soft, raw HTML passed through, headings without generated ids.
import { Marked } from "marked";

const OPTIONS = { gfm: true, breaks: false } as const;

const quiet = new Marked({ ...OPTIONS, silent: true });
// The same renderer, except that a failure (a stack overflow on deeply nested
// input) throws instead of becoming an error paragraph in the output.
const loud = new Marked({ ...OPTIONS, silent: false });

/**
 * Renders `text` synchronously with the one renderer configuration the UI uses
 * everywhere. Hostile input can take very long here: the page renders through
 * the time-limited worker instead (render/renderAsync).
 */
export function renderMarkdown(text: string): string {
  return quiet.parse(text, { async: false });
}

/** `renderMarkdown`, but failing with the renderer's error where that would print it. */
export function renderMarkdownOrThrow(text: string): string {
  return loud.parse(text, { async: false });
}
