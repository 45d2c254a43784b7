// Regular expressions rewritten so that JavaScriptCore compiles them.
//
// JavaScriptCore's regular-expression compiler gives up on a pattern holding
// a group repeated at least once or a fixed number of times ("(?:a|b)+",
// "(?:-[ \t]*){3,}", "(?:x){1,999}") and runs it in its interpreter instead,
// ten and more times slower, on every use. `expandCountedGroups` writes each
// such group as its required copies followed by the optional rest:
// "(?:X){3,}" is "(?:X)(?:X)(?:X)(?:X)*", "(?:X){1,9}?" is
// "(?:X)(?:X){0,8}?". The two try the same strings in the same order (the
// copies are the first iterations, which match as the first iterations of
// the loop do, empty or not), so every match comes out the same.

/** A parsed term: its source, and whether a group holds a capture (which may not be copied). */
interface Term {
  readonly source: string;
  readonly captures: boolean;
}

const QUANTIFIER = /^(?:[*+?]|\{(\d+)(?:(,)(\d*))?\})\??/;

/** The bounds of a quantifier's source: its least and most count (Infinity for none) and laziness. */
function bounds(quantifier: string): { min: number; max: number; lazy: boolean } {
  const lazy = quantifier.length > 1 && quantifier.endsWith("?");
  const q = lazy ? quantifier.slice(0, -1) : quantifier;
  if (q === "*") return { min: 0, max: Infinity, lazy };
  if (q === "+") return { min: 1, max: Infinity, lazy };
  if (q === "?") return { min: 0, max: 1, lazy };
  const m = /^\{(\d+)(?:(,)(\d*))?\}$/.exec(q)!;
  const min = Number(m[1]);
  const max = m[2] === undefined ? min : m[3] === "" ? Infinity : Number(m[3]);
  return { min, max, lazy };
}

/** "(?:X)" repeated `quantifier` times, with the required iterations written out. */
function expanded(group: string, quantifier: string): string {
  const { min, max, lazy } = bounds(quantifier);
  if (min === 0) return group + quantifier;
  const rest = max === Infinity ? "*" : max === min ? "" : `{0,${max - min}}`;
  return group.repeat(min) + (rest === "" ? "" : group + rest + (lazy ? "?" : ""));
}

class Parser {
  private i = 0;
  constructor(private readonly s: string) {}

  /** An alternation up to the closing ")" of its group or the end. */
  alternation(): Term {
    let out = "";
    let captures = false;
    while (this.i < this.s.length && this.s[this.i] !== ")") {
      const term = this.term();
      out += term.source;
      captures ||= term.captures;
    }
    return { source: out, captures };
  }

  private term(): Term {
    const s = this.s;
    const c = s[this.i]!;
    if (c === "|") {
      this.i++;
      return { source: c, captures: false };
    }
    const atom = this.atom();
    const q = QUANTIFIER.exec(s.slice(this.i));
    // "{" that starts no count is a character.
    if (!q) return atom;
    this.i += q[0].length;
    if (atom.source.startsWith("(?:") && !atom.captures) {
      return { source: expanded(atom.source, q[0]), captures: false };
    }
    return { source: atom.source + q[0], captures: atom.captures };
  }

  private atom(): Term {
    const s = this.s;
    const start = this.i;
    const c = s[this.i]!;
    if (c === "\\") {
      this.i += 2;
      // Named back references, code points and properties run on to their closing bracket.
      const open = s[this.i - 1] === "k" ? "<" : "{";
      if ("kpPu".includes(s[this.i - 1]!) && s[this.i] === open) {
        this.i = s.indexOf(open === "<" ? ">" : "}", this.i) + 1;
      }
      return { source: s.slice(start, this.i), captures: false };
    }
    if (c === "[") {
      this.i++;
      if (s[this.i] === "^") this.i++;
      while (s[this.i] !== "]") this.i += s[this.i] === "\\" ? 2 : 1;
      this.i++;
      return { source: s.slice(start, this.i), captures: false };
    }
    if (c === "(") {
      const prefix = /^\((?:\?(?::|=|!|<=|<!|<[^>=!]+>))?/.exec(s.slice(this.i))![0];
      this.i += prefix.length;
      const inner = this.alternation();
      this.i++; // ")"
      const capturing = prefix === "(" || (prefix.startsWith("(?<") && prefix.endsWith(">"));
      return { source: prefix + inner.source + ")", captures: capturing || inner.captures };
    }
    this.i++;
    return { source: c, captures: false };
  }
}

/** `source` (a pattern without the "v" flag) with its counted groups written out as above. */
export function expandCountedGroups(source: string): string {
  return new Parser(source).alternation().source;
}

/** `rule` with its counted groups written out; `rule` itself where there are none. */
export function withCountedGroupsExpanded(rule: RegExp): RegExp {
  if (rule.flags.includes("v")) return rule;
  const source = expandCountedGroups(rule.source);
  return source === rule.source ? rule : new RegExp(source, rule.flags);
}
