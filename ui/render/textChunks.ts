// Long plain text in pieces, so that a preformatted block can take it one
// block at a time: WebKit lays out one huge text node in a single piece, which
// stops the page for seconds on a large file. Pieces end at line ends; a line
// too long for one piece is cut between characters, never inside one.

/** About this many characters per piece: a few tens of milliseconds of layout. */
export const CHUNK = 32 * 1024;

/**
 * Below this many characters a text stays one node. A couple of pieces' worth:
 * a longer text would hold the page for more than a tenth of a second.
 */
export const CHUNKED_FROM = 2 * CHUNK;

/**
 * No piece is longer than this: where the next line end lies further, the
 * piece is cut inside the line after about CHUNK characters. Laying out a
 * wrapped line costs about as much per character as many short lines do, so
 * a line of a megabyte goes in as pieces of a slice of work each.
 */
export const LONGEST = 2 * CHUNK;

/** How far back from a cut in a long line a space is looked for, to cut after it. */
const SPACE_WINDOW = 256;

/** How far back a grapheme boundary is looked for (a longer cluster is cut between code points). */
const CLUSTER_WINDOW = 64;

const graphemes =
  typeof Intl.Segmenter === "function"
    ? new Intl.Segmenter(undefined, { granularity: "grapheme" })
    : null;

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** A regional indicator (half a flag), as the low half of its surrogate pair. */
function isRegionalIndicatorLow(text: string, i: number): boolean {
  const code = text.charCodeAt(i);
  return text.charCodeAt(i - 1) === 0xd83c && code >= 0xdde6 && code <= 0xddff;
}

/**
 * Where to start looking for clusters so that the look starts between two:
 * not inside a surrogate pair, and not inside a run of regional indicators,
 * which pair up into flags counted from the run's start.
 */
function clusterSearchStart(text: string, lo: number, from: number): number {
  let start = lo;
  if (start > from && isLowSurrogate(text.charCodeAt(start))) start--;
  const limit = Math.max(from, lo - 16 * CLUSTER_WINDOW);
  while (start - 2 >= limit && isRegionalIndicatorLow(text, start - 1)) start -= 2;
  return start;
}

/**
 * The last place at or before `at`, and after `from`, that lies between two
 * user-perceived characters (grapheme clusters): a cut there splits neither a
 * surrogate pair nor a letter from its accents, nor an emoji sequence. Falls
 * back to the nearest code point boundary when a cluster is longer than
 * CLUSTER_WINDOW, and to `at` when nothing lies after `from`.
 */
export function characterBoundary(text: string, at: number, from = 0): number {
  if (at >= text.length) return text.length;
  if (graphemes) {
    const lo = clusterSearchStart(text, Math.max(from, at - CLUSTER_WINDOW), from);
    // A few characters past `at` too: whether a cluster ends there depends on what follows.
    const window = text.slice(lo, Math.min(text.length, at + 8));
    let best = -1;
    for (const { index } of graphemes.segment(window)) {
      const position = lo + index;
      if (position > at) break;
      // The window's own start is a boundary only where it is the text's.
      if (position > from && (index > 0 || lo === from)) best = position;
    }
    if (best > from) return best;
  }
  const cut =
    isLowSurrogate(text.charCodeAt(at)) && isHighSurrogate(text.charCodeAt(at - 1)) ? at - 1 : at;
  return cut > from ? cut : at;
}

/**
 * Where a piece of a line too long for one piece ends: about `at`, just after
 * a space when one lies shortly before (where the line would wrap anyway), and
 * always between two characters (see characterBoundary).
 */
function lineCut(text: string, from: number, at: number): number {
  const space = text.lastIndexOf(" ", at - 1);
  const preferred = space >= Math.max(from, at - SPACE_WINDOW) ? space + 1 : at;
  return characterBoundary(text, preferred, from);
}

/**
 * Where `text` splits into pieces of at least `size` characters (the last
 * may be shorter): each piece ends just after a line feed, except the last,
 * and except where that would make a piece longer than `longest`: such a
 * piece ends inside its last line, after about `size` characters (see
 * lineCut), and the next piece goes on with the line. Answers where each
 * piece ends; the next starts there.
 */
export function textChunkEnds(text: string, size = CHUNK, longest = LONGEST): number[] {
  const ends: number[] = [];
  let start = 0;
  while (start < text.length) {
    const feed = text.indexOf("\n", start + size - 1);
    let end = feed < 0 ? text.length : feed + 1;
    if (end - start > longest) {
      const at = start + size;
      const lineStart = Math.max(start, text.lastIndexOf("\n", at - 1) + 1);
      end = lineCut(text, lineStart, at);
    }
    ends.push(end);
    start = end;
  }
  return ends;
}

/** The pieces of `text` that textChunkEnds marks: joined, they are `text`. */
export function textChunks(text: string, size = CHUNK, longest = LONGEST): string[] {
  let start = 0;
  return textChunkEnds(text, size, longest).map((end) => text.slice(start, (start = end)));
}

/**
 * One block element per piece. Each piece that ends a line ends with its line
 * feed, so the blocks show the same lines as the whole text would. A piece
 * that ends inside a line is marked `data-cont`: the copy handler (see
 * copyText) gives the exact text across it, where the page's own copy would
 * add a line break after every block.
 */
export function chunkBlock(piece: string, continues = false): HTMLElement {
  const block = document.createElement("div");
  block.className = "text-chunk";
  if (continues) block.setAttribute("data-cont", "");
  block.textContent = piece;
  return block;
}
