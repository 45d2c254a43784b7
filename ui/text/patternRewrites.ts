// Regular expressions rewritten into forms JavaScriptCore runs fast, each
// matching exactly what the pattern it comes from matches.
//
// Counted groups. JavaScriptCore's compiler gives up on a group repeated at
// least once or a fixed number of times ("(?:a|b)+", "(?:-[ \t]*){3,}",
// "(?:x){1,999}") and runs the whole pattern in its interpreter instead, ten
// and more times slower, on every use. Such a group is written as its required
// copies followed by the optional rest: "(?:X){3,}" is "(?:X)(?:X)(?:X)(?:X)*",
// "(?:X){1,9}?" is "(?:X)(?:X){0,8}?". The two try the same strings in the
// same order (the copies are the first iterations, and match as they do).
//
// Loops of one character at a time. A repeated group costs a good half
// microsecond for every pass that a later part of the pattern may have to
// undo, so "(?:.|\n(?!…))+?" (marked's setext heading) costs a millisecond on
// a line of three hundred characters. Where one alternative of such a loop is
// one character class c and every other alternative S starts with a character
// c does not hold, "(?:S|c)*" is "c*(?:(?:S)c*)*" (lazy loops alike): at each
// character only one alternative can start, so both forms go through the text
// the same way and end at the same places in the same order, with one pass of
// the group per S instead of one per character.

/** A parsed piece of a pattern: its source, and whether it holds a capture (which may not be copied). */
interface Piece {
  readonly source: string;
  readonly captures: boolean;
}

/** A parsed alternative: its source and the source of each of its terms. */
interface Alternative extends Piece {
  readonly terms: readonly Term[];
}

interface Term {
  readonly atom: string;
  readonly quantifier: string;
}

const QUANTIFIER = /^(?:[*+?]|\{\d+(?:,\d*)?\})\??/;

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

/** Escapes that stand for one character of their own. */
const CONTROL_ESCAPES: Readonly<Record<string, string>> = {
  n: "\n",
  r: "\r",
  t: "\t",
  f: "\f",
  v: "\v",
  0: "\0",
};

/** The one character `atom` (a literal or an escaped literal) matches; null for any other atom. */
function literal(atom: string): string | null {
  if (atom.length === 1) return ".[](){}|^$*+?".includes(atom) ? null : atom;
  if (atom.length !== 2 || atom[0] !== "\\") return null;
  const c = atom[1]!;
  if (c in CONTROL_ESCAPES) return CONTROL_ESCAPES[c]!;
  // Escaped punctuation stands for itself; letters and digits are classes or references.
  return /[A-Za-z0-9]/.test(c) ? null : c;
}

/** Whether `atom` matches exactly one character: ".", a class, or one such escape or literal. */
function oneCharacter(atom: string): boolean {
  return (
    atom === "." ||
    (atom.startsWith("[") && atom.endsWith("]")) ||
    /^\\[sSwWdD]$/.test(atom) ||
    literal(atom) !== null
  );
}

class Parser {
  private i = 0;
  constructor(
    private readonly s: string,
    /** The pattern's flags for deciding which characters a class holds ("i", "u", "s"). */
    private readonly flags: string,
  ) {}

  /** The alternatives up to the closing ")" of their group or the end. */
  alternatives(): Alternative[] {
    const out: Alternative[] = [];
    for (;;) {
      const terms: Term[] = [];
      let source = "";
      let captures = false;
      while (this.i < this.s.length && this.s[this.i] !== ")" && this.s[this.i] !== "|") {
        const term = this.term();
        terms.push(term.parts);
        source += term.source;
        captures ||= term.captures;
      }
      out.push({ source, captures, terms });
      if (this.s[this.i] !== "|") return out;
      this.i++;
    }
  }

  private term(): Piece & { parts: Term } {
    const atom = this.atom();
    const q = QUANTIFIER.exec(this.s.slice(this.i));
    // "{" that starts no count is a character.
    const quantifier = q ? q[0] : "";
    this.i += quantifier.length;
    const parts = { atom: atom.source, quantifier };
    if (quantifier === "" || !atom.group || atom.captures) {
      return { source: atom.source + quantifier, captures: atom.captures, parts };
    }
    return { source: this.repeated(atom.group, quantifier), captures: false, parts };
  }

  /** A group of `alternatives` (holding no capture) repeated as `quantifier` says, rewritten. */
  private repeated(alternatives: Alternative[], quantifier: string): string {
    const group = `(?:${alternatives.map((a) => a.source).join("|")})`;
    const { min, max, lazy } = bounds(quantifier);
    if (min === 0 && max !== Infinity) return group + quantifier;
    const copies = group.repeat(min);
    if (max === min) return copies;
    const lazily = lazy ? "?" : "";
    if (max !== Infinity) return `${copies}${group}{0,${max - min}}${lazily}`;
    return copies + (this.unrolled(alternatives, lazily) ?? `${group}*${lazily}`);
  }

  /** "c*(?:(?:S)c*)*" for a loop of `alternatives` as the file comment says; null where it may not be. */
  private unrolled(alternatives: Alternative[], lazily: string): string | null {
    const single = alternatives.filter((a) => a.terms.length === 1 && !a.terms[0]!.quantifier);
    const c = single.find((a) => oneCharacter(a.source));
    if (!c || alternatives.length < 2) return null;
    const others = alternatives.filter((a) => a !== c);
    const holds = new RegExp(`^(?:${c.source})$`, this.flags.replace(/[gdy]/g, ""));
    for (const s of others) {
      const first = s.terms[0];
      const ch = first ? literal(first.atom) : null;
      // The first character must be there: no quantifier, or one that asks for it.
      if (ch === null || (first!.quantifier && bounds(first!.quantifier).min === 0)) return null;
      if (holds.test(ch)) return null;
    }
    const loop = `${c.source}*${lazily}`;
    return `${loop}(?:(?:${others.map((a) => a.source).join("|")})${loop})*${lazily}`;
  }

  private atom(): { source: string; captures: boolean; group?: Alternative[] } {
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
      const inner = this.alternatives();
      this.i++; // ")"
      const capturing = prefix === "(" || (prefix.startsWith("(?<") && prefix.endsWith(">"));
      const captures = capturing || inner.some((a) => a.captures);
      const source = `${prefix}${inner.map((a) => a.source).join("|")})`;
      return prefix === "(?:" ? { source, captures, group: inner } : { source, captures };
    }
    this.i++;
    return { source: c, captures: false };
  }
}

/** `source` (a pattern with `flags`, not "v") rewritten as the file comment says. */
export function rewritePattern(source: string, flags = ""): string {
  return new Parser(source, flags)
    .alternatives()
    .map((a) => a.source)
    .join("|");
}

/** `rule` rewritten as the file comment says; `rule` itself where nothing changes. */
export function rewritten(rule: RegExp): RegExp {
  if (rule.flags.includes("v")) return rule;
  const source = rewritePattern(rule.source, rule.flags);
  return source === rule.source ? rule : new RegExp(source, rule.flags);
}
