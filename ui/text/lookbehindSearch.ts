// A global rule whose look-behind is checked by hand.
//
// One look-behind anywhere in a pattern makes JavaScriptCore try the whole
// pattern at every position of a search instead of skipping to where a match
// may start: marked's rule for what emphasis skips over ("[…](…)", a code
// span, "<…>") costs six times more with its "(?<!`)" than without. The
// look-behind only keeps a code span from starting right after a backtick, so
// `GuardedSearch` searches with the pattern without it and passes over each
// match that is such a code span; every other match is the pattern's own.

/** The guarded alternative of marked's rule, as it stands in its source. */
const GUARD = "(?<!`)()(?<b>`+)";
const UNGUARDED = "()(?<b>`+)";
const BACKTICK = 96;

export class GuardedSearch extends RegExp {
  private readonly unguarded: RegExp;
  private readonly group: number;

  /** Made from a rule (marked's, or one `matchAll` copies) holding `GUARD` once, with the "g" flag. */
  constructor(pattern: RegExp | string, flags?: string) {
    const source = typeof pattern === "string" ? pattern : pattern.source;
    super(source, flags ?? (typeof pattern === "string" ? "" : pattern.flags));
    this.unguarded = new RegExp(source.replace(GUARD, UNGUARDED), this.flags);
    // The group of the code span's opening run: the empty group's number plus one.
    this.group = capturesBefore(source, source.indexOf(GUARD)) + 2;
  }

  override exec(text: string): RegExpExecArray | null {
    const unguarded = this.unguarded;
    unguarded.lastIndex = this.lastIndex;
    for (;;) {
      const m = unguarded.exec(text);
      if (m && m[this.group] !== undefined && text.charCodeAt(m.index - 1) === BACKTICK) {
        // The guarded pattern fails here and tries the next position.
        unguarded.lastIndex = m.index + 1;
        continue;
      }
      this.lastIndex = m ? unguarded.lastIndex : 0;
      return m;
    }
  }
}

/** How many capturing groups open in `source` before `end`. */
function capturesBefore(source: string, end: number): number {
  let count = 0;
  let inClass = false;
  for (let i = 0; i < end; i++) {
    const c = source[i];
    if (c === "\\") i++;
    else if (inClass) inClass = c !== "]";
    else if (c === "[") inClass = true;
    else if (c === "(" && (source[i + 1] !== "?" || /^\(\?<[^=!]/.test(source.slice(i, i + 4))))
      count++;
  }
  return count;
}

/** `rule` searched as a `GuardedSearch` where it holds the guard; any other rule as it is. */
export function guardedSearch(rule: RegExp): RegExp {
  return rule instanceof GuardedSearch || !rule.global || rule.source.split(GUARD).length !== 2
    ? rule
    : new GuardedSearch(rule);
}
