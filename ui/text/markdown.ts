// Markdown to an HTML fragment: GitHub Flavored Markdown, soft line breaks kept
// soft, raw HTML passed through, headings without generated ids.
import { Hooks, Lexer, Marked, Tokenizer, type MarkedExtension } from "marked";
import { withoutBom } from "./byteOrderMark";
import { rewritten } from "./patternRewrites";
import { guardedSearch } from "./lookbehindSearch";
import { definitionsRead, referenceSearch } from "./referenceSearch";
import { applyReferenceRules, protectSpaceLines, referenceRules } from "./referenceRules";
import { BlockRun } from "./markdownBlocks";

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

/** Replaces, in place, every rule of the (nested) rule tables by what `replace` makes of it. */
function replaceRules(table: Record<string, unknown>, replace: (rule: RegExp) => RegExp): void {
  for (const [key, value] of Object.entries(table)) {
    if (value instanceof RegExp) {
      table[key] = replace(value);
    } else if (typeof value === "object" && value !== null) {
      replaceRules(value as Record<string, unknown>, replace);
    }
  }
}

/** The sticky twin of a start-anchored rule; any other rule as it is. */
function fromStart(rule: RegExp): RegExp {
  return !(rule instanceof FromStart) && !/[gmy]/.test(rule.flags) && anchoredAtStart(rule.source)
    ? new FromStart(rule.source, rule.flags + "y")
    : rule;
}

/**
 * The alternatives of the inline text rule that end a run of text before a
 * bare "http://…" or "www." address. Their look-behinds keep JavaScriptCore
 * from compiling the rule, which then runs many times slower on every run of
 * text in the document.
 */
export const ADDRESS_STARTS = String.raw`|(?<![a-zA-Z])(?:[hH][tT][tT][pP][sS]?|[fF][tT][pP]):\/\/|(?<![^\s*_~(])www\.`;

/**
 * A start-anchored text rule that first matches without `ADDRESS_STARTS`. That
 * match is the rule's own unless an address could start at or before where it
 * ends ("://" at most five characters past its end, or "www." up to it); only
 * then the whole rule runs.
 */
export class TextRunRule extends FromStart {
  private readonly quick: FromStart;
  constructor(source: string, flags: string) {
    super(source, flags);
    this.quick = new FromStart(source.replace(ADDRESS_STARTS, ""), flags);
  }
  override exec(text: string): RegExpExecArray | null {
    const m = this.quick.exec(text);
    if (m) {
      const end = m[0].length;
      if (text.lastIndexOf("://", end + 5) < 0 && text.lastIndexOf("www.", end) < 0) return m;
    }
    return super.exec(text);
  }
}

/** A text rule, sticky already, as a `TextRunRule`; any other rule as it is. */
function quickTextRun(rule: RegExp): RegExp {
  return rule instanceof FromStart &&
    !(rule instanceof TextRunRule) &&
    rule.source.includes(ADDRESS_STARTS)
    ? new TextRunRule(rule.source, rule.flags)
    : rule;
}

/**
 * The rules marked's tokenizer uses beside its tables (list items, the lines
 * that may end a paragraph), some made for an indent on demand, with their
 * counted groups expanded. They live in a table of marked's that only a
 * tokenizer given to a lexer can see.
 */
function expandOtherRules(): void {
  const tokenizer = new Tokenizer();
  new Lexer({ tokenizer });
  const other = (tokenizer.rules as unknown as { other: Record<string, unknown> }).other;
  const made = new WeakMap<RegExp, RegExp>();
  for (const [key, value] of Object.entries(other)) {
    if (value instanceof RegExp) {
      other[key] = rewritten(value);
    } else if (typeof value === "function") {
      const make = value as (indent: number) => RegExp;
      other[key] = (indent: number) => {
        const rule = make(indent);
        let ours = made.get(rule);
        if (!ours) made.set(rule, (ours = rewritten(rule)));
        return ours;
      };
    }
  }
}

const RULES = Lexer.rules as unknown as Record<string, Record<string, unknown>>;
applyReferenceRules(RULES);
replaceRules(RULES, rewritten);
expandOtherRules();
replaceRules(RULES["inline"]!, guardedSearch);
for (const table of Object.values(RULES["inline"]!) as Record<string, RegExp>[]) {
  table["reflinkSearch"] = referenceSearch(table["reflinkSearch"]!);
}
replaceRules(RULES, fromStart);
replaceRules(RULES["inline"]!, quickTextRun);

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

/**
 * A renderer with the UI's options and speed-ups plus `extensions`, failing
 * loudly (see `renderMarkdownOrThrow`). The extended renderer builds on it.
 */
export function markedWith(...extensions: MarkedExtension[]): Marked {
  return withoutIdentityMask(
    new Marked(
      { ...OPTIONS, silent: false },
      FAST_SETEXT,
      definitionsRead,
      referenceRules,
      ...extensions,
    ),
  );
}

/**
 * `marked` without its default emphasis mask, which leaves the text as it
 * is: an instance with hooks at all masks every run of inline text through
 * it, delimiters or none, which costs a tenth of a large document's render
 * in JavaScriptCore. Without the hook marked masks only the runs that need it
 * and renders the same. A mask an extension brings stays.
 */
function withoutIdentityMask(marked: Marked): Marked {
  const hooks = marked.defaults.hooks as unknown as Record<string, unknown> | null;
  if (hooks && hooks["emStrongMask"] === Hooks.prototype.emStrongMask) {
    hooks["emStrongMask"] = undefined;
  }
  return marked;
}

const quiet = withoutIdentityMask(
  new Marked({ ...OPTIONS, silent: true }, FAST_SETEXT, definitionsRead, referenceRules),
);
// The same renderer, except that a failure (a stack overflow on deeply nested
// input) throws instead of becoming an error paragraph in the output.
const loud = markedWith();

/** `text` through `marked`, its byte-order mark left out and its lines of white space kept text. */
export function renderWith(marked: Marked, text: string): string {
  const source = protectSpaceLines(withoutBom(text));
  return source.restore(marked.parse(source.text, { async: false }));
}

/**
 * Renders `text` (a leading byte-order mark left out) synchronously with the
 * one renderer configuration the UI uses everywhere. Hostile input can take very long here: the page renders through
 * the time-limited worker instead (render/renderAsync).
 */
export function renderMarkdown(text: string): string {
  return renderWith(quiet, text);
}

/** `renderMarkdown`, but failing with the renderer's error where that would print it. */
export function renderMarkdownOrThrow(text: string): string {
  return renderWith(loud, text);
}

/**
 * `text` lexed as far as its blocks by `marked`, to render block by block (see
 * BlockRun), read as renderWith reads it: its byte-order mark left out and
 * its lines of white space kept text.
 */
export function blocksWith(marked: Marked, text: string): BlockRun {
  const source = protectSpaceLines(withoutBom(text));
  return new BlockRun(marked, source.text, source.restore);
}

/** `text` lexed as far as its blocks by the loud renderer (see blocksWith). */
export function markdownBlocks(text: string): BlockRun {
  return blocksWith(loud, text);
}
