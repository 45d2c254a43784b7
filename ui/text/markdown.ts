// Markdown to an HTML fragment: GitHub Flavored Markdown, soft line breaks kept
// soft, raw HTML passed through, headings without generated ids.
import { Lexer, Marked, type MarkedExtension } from "marked";

const OPTIONS = { gfm: true, breaks: false } as const;

/**
 * A rule that only ever matches at the start of its input, run as a sticky
 * match from index 0. JavaScriptCore does not always treat a leading "^" as an
 * anchor (a quantified group such as `(?:-[\t ]*){3,}` defeats it) and then
 * retries the rule at every later position, which makes lexing quadratic in
 * the document's length: a 1 MB document took a minute in the window instead
 * of half a second. For a pattern whose every alternative starts with "^" and
 * that has no "m", "g" or "y" flag, a sticky match from 0 finds exactly the
 * same matches.
 */
class FromStart extends RegExp {
  override exec(text: string): RegExpExecArray | null {
    this.lastIndex = 0;
    return super.exec(text);
  }
}

/** True when every top-level alternative of the pattern begins with "^". */
export function anchoredAtStart(source: string): boolean {
  let depth = 0;
  let inClass = false;
  let start = 0;
  const alternatives: string[] = [];
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === "\\") {
      i++;
    } else if (inClass) {
      if (c === "]") inClass = false;
    } else if (c === "[") {
      inClass = true;
    } else if (c === "(") {
      depth++;
    } else if (c === ")") {
      depth--;
    } else if (c === "|" && depth === 0) {
      alternatives.push(source.slice(start, i));
      start = i + 1;
    }
  }
  alternatives.push(source.slice(start));
  return alternatives.every((a) => a.startsWith("^"));
}

/** Replaces, in place, every start-anchored rule of the renderer's tables by its sticky twin. */
function runAnchoredRulesFromStart(table: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(table)) {
    if (value instanceof RegExp) {
      if (
        !(value instanceof FromStart) &&
        !/[gmy]/.test(value.flags) &&
        anchoredAtStart(value.source)
      ) {
        table[key] = new FromStart(value.source, value.flags + "y");
      }
    } else if (typeof value === "object" && value !== null) {
      runAnchoredRulesFromStart(value as Record<string, unknown>);
    }
  }
}

runAnchoredRulesFromStart(Lexer.rules as unknown as Record<string, unknown>);

const SETEXT_UNDERLINE = /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/;
const BLANK_LINE = /\n[ \t]*\n/;

/**
 * False when `src` cannot start a setext heading: its underline would have to
 * come before the first blank line, since a heading's text never spans one.
 * The heading rule itself tries lazily to extend over the whole paragraph at
 * every paragraph, which is slow in JavaScriptCore; this check skips it where
 * it cannot match, and the rule decides everywhere else.
 */
export function mayStartSetextHeading(src: string): boolean {
  const blank = src.search(BLANK_LINE);
  return SETEXT_UNDERLINE.test(blank < 0 ? src : src.slice(0, blank + 1));
}

const FAST_SETEXT: MarkedExtension = {
  tokenizer: {
    // Returning false hands over to the built-in rule; undefined means "no heading here".
    lheading: (src) => (mayStartSetextHeading(src) ? false : undefined),
  },
};

const quiet = new Marked({ ...OPTIONS, silent: true }, FAST_SETEXT);
// The same renderer, except that a failure (a stack overflow on deeply nested
// input) throws instead of becoming an error paragraph in the output.
const loud = new Marked({ ...OPTIONS, silent: false }, FAST_SETEXT);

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
