// Finding a query in a text, a window of the text at a time, so that a search
// over megabytes can be cut into short slices between which the page stays
// responsive. Pure: the find bar's session decides when each slice runs.

/** How a query matches. All off by default: any case, anywhere in a word, literal. */
export interface FindOptions {
  /** Upper and lower case must match as typed. Default false. */
  readonly matchCase: boolean;
  /** A match must start and end at word boundaries. Default false. */
  readonly wholeWord: boolean;
  /**
   * The query is a regular expression, `^` and `$` at line ends. Default
   * false. The host's Find in Folder builds the same expression (find_pattern.cpp).
   */
  readonly regex?: boolean;
}

export const DEFAULT_FIND_OPTIONS: FindOptions = { matchCase: false, wholeWord: false };

/** Characters of a word: letters, marks, digits and connectors of any script. */
const WORD = String.raw`[\p{L}\p{M}\p{N}\p{Pc}]`;

/** The source and flags of the regular expression a regex query stands for. */
function regexParts(query: string, options: FindOptions): [string, string] {
  const source = options.wholeWord ? `(?<!${WORD})(?:${query})(?!${WORD})` : query;
  return [source, options.matchCase ? "gmu" : "gimu"];
}

/** Why a regex query does not compile (the engine's message), or null when it does or is no regex. */
export function patternError(query: string, options: FindOptions): string | null {
  if (!options.regex || query === "") return null;
  try {
    new RegExp(query, regexParts(query, options)[1]);
    return null;
  } catch (reason) {
    return reason instanceof Error ? reason.message : String(reason);
  }
}

/**
 * The expression that finds `query`, or null for a query of nothing but
 * whitespace (or a regex that does not compile, see `patternError`).
 * Whitespace in a literal query matches any run of whitespace, so a query
 * finds text that a line break or a block boundary divides where the reader
 * sees a space.
 */
export function matcherFor(query: string, options: FindOptions): RegExp | null {
  if (options.regex) {
    if (query === "" || patternError(query, options) !== null) return null;
    const [source, flags] = regexParts(query, options);
    return new RegExp(source, flags);
  }
  const words = query
    .trim()
    .split(/\s+/u)
    .filter((w) => w !== "");
  if (words.length === 0) return null;
  const escaped = words.map((w) => w.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")).join(String.raw`\s+`);
  const source = options.wholeWord ? `(?<!${WORD})${escaped}(?!${WORD})` : escaped;
  return new RegExp(source, options.matchCase ? "gu" : "giu");
}

/** Matches as two parallel lists of offsets: match i covers [starts[i], ends[i]). */
export interface Matches {
  readonly starts: number[];
  readonly ends: number[];
}

/** Characters looked at per window of a slice. */
export const WINDOW = 64 * 1024;

/**
 * What is searched: a string, or a document that hands out parts of itself
 * as strings (the editor's, which is never one string while it is edited).
 */
export interface Searchable {
  readonly length: number;
  slice(from: number, to: number): string;
}

/**
 * Where the match of the sticky `re` at `start` ends in `text`, or -1 when
 * none starts there: measured on ever longer parts of the text from `start`
 * until the match ends short of the part's end (or the part is the rest).
 */
function matchEnd(text: Searchable, re: RegExp, start: number, from: number): number {
  const lo = Math.max(0, start - 2); // a surrogate pair before `start`, for the boundary test
  for (let size = from; ; size *= 2) {
    const to = Math.min(text.length, start + size);
    re.lastIndex = start - lo;
    const m = re.exec(text.slice(lo, to));
    if (!m) return -1;
    if (m[0].length < to - start || to === text.length) return start + m[0].length;
  }
}

/**
 * Finds the matches of `re` that start in [from, until) of `text`, appending
 * them to `into`; answers where the search goes on (the start of the next
 * window, or past the last match found). Works on a window of the text:
 * characters before `from` are looked at only for word boundaries, and a
 * match that reaches the window's end is measured again on the text after it.
 */
export function searchWindow(
  text: Searchable,
  re: RegExp,
  from: number,
  until: number,
  into: Matches,
): number {
  const lo = Math.max(0, from - 2); // a surrogate pair before `from`, for the boundary test
  const hi = Math.min(text.length, until + WINDOW);
  const part = text.slice(lo, hi);
  re.lastIndex = from - lo;
  let next = until;
  for (let m = re.exec(part); m; m = re.exec(part)) {
    const start = lo + m.index;
    if (start >= until) break;
    let end = start + m[0].length;
    if (lo + re.lastIndex >= hi && hi < text.length) {
      // Cut short by the window: the text after it says where it really ends, or that it does not match.
      const sticky = new RegExp(re.source, re.flags.replace("g", "") + "y");
      end = matchEnd(text, sticky, start, 2 * (hi - start));
      if (end < 0) {
        re.lastIndex = m.index + 1;
        continue;
      }
    }
    if (end === start) {
      re.lastIndex++;
      continue;
    }
    into.starts.push(start);
    into.ends.push(end);
    next = Math.max(until, end);
    re.lastIndex = end - lo;
  }
  return next;
}

/** The index of the first match that starts at or after `offset`, or `starts.length`. */
export function firstAtOrAfter(starts: readonly number[], offset: number): number {
  let lo = 0;
  let hi = starts.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid]! < offset) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
