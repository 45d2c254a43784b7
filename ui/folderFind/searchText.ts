// One text searched for the lines that hold a match of the find bar's
// expression, kept as the host keeps them (find_pattern.cpp): the line, or
// the part of a long one around its first match, with every match marked.
// Offsets count UTF-16 code units. Pure.
import type { FoundLine } from "../sources/types";

/** The part of a long line shown: from a little before its first match, this long. */
const BEFORE = 60;
const SHOWN = 320;

export interface TextMatches {
  /** Lines holding a match. */
  readonly lines: number;
  /** The matches on them, each counted once. */
  readonly matches: number;
  /** The first of them, as many as asked for. */
  readonly shown: FoundLine[];
}

const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;

/** `i` moved back off the second half of a surrogate pair. */
function boundary(text: string, i: number): number {
  return i > 0 && i < text.length && isLow(text.charCodeAt(i)) && isHigh(text.charCodeAt(i - 1))
    ? i - 1
    : i;
}

function shownLine(
  text: string,
  number: number,
  start: number,
  end: number,
  marks: readonly (readonly [number, number])[],
): FoundLine {
  if (end > start && text.charCodeAt(end - 1) === 13) end--;
  const first = marks[0]!;
  const from = first[0] > start + BEFORE + BEFORE / 2 ? boundary(text, first[0] - BEFORE) : start;
  let to = end;
  if (to - from > SHOWN) {
    to = Math.min(
      end,
      Math.max(boundary(text, from + SHOWN), Math.min(first[1], from + 4 * SHOWN)),
    );
  }
  const out: [number, number][] = [];
  for (const [s, e] of marks) {
    const a = Math.max(s, from);
    const b = Math.min(e, to);
    if (a < b) out.push([a - from, b - from]);
  }
  const line: FoundLine = {
    line: number,
    column: from - start,
    text: text.slice(from, to),
    marks: out,
  };
  return to < end ? { ...line, tail: true } : line;
}

/**
 * The lines of `text` holding a match of `re` (a global expression, as
 * `matcherFor` makes), keeping the first `keep`, and the matches on them. A
 * match counts on the line it starts on; empty matches count for nothing.
 */
export function searchText(text: string, re: RegExp, keep: number): TextMatches {
  const shown: FoundLine[] = [];
  let lines = 0;
  let matches = 0;
  let counted = 0;
  let line = 1;
  let lineStart = 0;
  // The line of the latest match ends at `last` (-1 before the first); while
  // it is kept, its marks are gathered until a match starts past it.
  let last = -1;
  let marks: [number, number][] = [];
  const keepLine = () => {
    if (marks.length > 0) shown.push(shownLine(text, line, lineStart, last, marks));
    marks = [];
  };
  re.lastIndex = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const s = m.index;
    const e = s + m[0].length;
    if (e === s) {
      re.lastIndex = s + 1;
      continue;
    }
    matches++;
    if (s < last) {
      if (marks.length > 0) marks.push([s, e]);
      continue;
    }
    keepLine();
    last = text.indexOf("\n", s);
    if (last < 0) last = text.length;
    lines++;
    if (shown.length >= keep) continue;
    for (let nl = text.indexOf("\n", counted); nl >= 0 && nl < s; nl = text.indexOf("\n", nl + 1)) {
      line++;
      lineStart = nl + 1;
    }
    counted = lineStart;
    marks = [[s, e]];
  }
  keepLine();
  return { lines, matches, shown };
}
