// Which of the extended renderer's extras a text may use, found by cheap scans
// of the text alone: an extra that may be needed is loaded and run, one that
// cannot be is never loaded. The scans may say yes where the renderer then
// finds nothing (a "$" in a code block); they never say no where it would
// find something, so leaving an extra out changes nothing in the output.

export interface ExtrasUse {
  /** A fenced code block names a language (other than mermaid and math). */
  readonly highlight: boolean;
  /** "$$", a pair of "$" on one line that could hold a formula, or a math fence. */
  readonly math: boolean;
  /** "[^" anywhere: a footnote reference or definition may follow. */
  readonly footnotes: boolean;
  /** An alert marker such as "[!NOTE]". */
  readonly alerts: boolean;
  /** Something shaped like an emoji shortcode (":word:"). */
  readonly emoji: boolean;
  /** A mermaid fence. */
  readonly mermaid: boolean;
}

export const NO_EXTRAS: ExtrasUse = {
  highlight: false,
  math: false,
  footnotes: false,
  alerts: false,
  emoji: false,
  mermaid: false,
};

/** Languages the extended renderer draws or typesets instead of highlighting. */
export const DRAWN_LANGUAGES: ReadonlySet<string> = new Set(["mermaid", "math"]);

/** A fence's opening run and the first word of its info string. */
const FENCE = /(`{3,}|~{3,})[ \t]*([^\s`]*)/g;
const ALERT = /\[!(?:NOTE|TIP|IMPORTANT|WARNING|CAUTION)\]/i;
/**
 * Where an emoji shortcode may stand: every name of the list holds a letter or
 * a digit, so a table's alignment row (":---:") is none.
 */
export const SHORTCODE = /:[+\w-]*[A-Za-z0-9][+\w-]*:/;
/**
 * The inline formula rule of the math extension without its test of what
 * follows the closing "$", and found anywhere rather than where inline text
 * starts: wherever that rule matches, this does too. The rule closes with
 * the run that opened it, "$" or "$$", as a back reference; here each run has
 * an alternative of its own, since JavaScriptCore runs a pattern with a back
 * reference in its interpreter, many times slower through a long text.
 */
const FORMULA_BODY = String.raw`(?!\$)(?:\\.|[^\\\n])*?(?:\\.|[^\\\n$])`;
const INLINE_FORMULA = new RegExp(String.raw`\$\$${FORMULA_BODY}\$\$|\$${FORMULA_BODY}\$`);

/** A line that holds one "$" and nothing else but a quote or list prefix: a block formula may open. */
const BLOCK_FORMULA = /(?:^|[\r\n])[ \t>*+\-\d.)]*\$[\r\n]/;

/**
 * Whether the math extension could find a formula in `text`: "$$" anywhere,
 * a formula's "$…$" within a line, or a block formula's lone "$". The "$" of
 * shell variables in code ("$HOME", one to a line) loads nothing.
 */
function mayHoldFormula(text: string): boolean {
  return (
    text.includes("$") &&
    (text.includes("$$") || INLINE_FORMULA.test(text) || BLOCK_FORMULA.test(text))
  );
}

/** What `text` may use; see the file comment for how far that goes. */
export function detectExtras(text: string): ExtrasUse {
  let highlight = false;
  let mathFence = false;
  let mermaid = false;
  if (text.includes("```") || text.includes("~~~")) {
    FENCE.lastIndex = 0;
    for (let m = FENCE.exec(text); m; m = FENCE.exec(text)) {
      // marked takes the info string's first word, as it is, for the language.
      const lang = m[2]!;
      if (lang === "math") mathFence = true;
      else if (lang === "mermaid") mermaid = true;
      else if (lang !== "") highlight = true;
      if (highlight && mathFence && mermaid) break;
    }
  }
  return {
    highlight,
    math: mathFence || mayHoldFormula(text),
    footnotes: text.includes("[^"),
    alerts: text.includes("[!") && ALERT.test(text),
    emoji: text.includes(":") && SHORTCODE.test(text),
    mermaid,
  };
}

/** Whether `use` asks for anything at all. */
export function usesAny(use: ExtrasUse): boolean {
  return Object.values(use).some(Boolean);
}
