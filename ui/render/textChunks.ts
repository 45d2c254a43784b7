// Long plain text in pieces that end at line ends, so that a preformatted
// block can take it one block of lines at a time: WebKit lays out one huge text
// node in a single piece, which stops the page for seconds on a large file.

/** Below this many characters a text stays one node. */
export const CHUNKED_FROM = 256 * 1024;

/** About this many characters per piece: a few tens of milliseconds of layout. */
export const CHUNK = 32 * 1024;

/**
 * Splits `text` into pieces of at least `size` characters (the last may be
 * shorter) that each end just after a line feed, except the last. A line
 * longer than `size` stays whole. Joined, the pieces are `text`.
 */
export function textChunks(text: string, size = CHUNK): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (start < text.length) {
    const feed = text.indexOf("\n", start + size - 1);
    const end = feed < 0 ? text.length : feed + 1;
    pieces.push(text.slice(start, end));
    start = end;
  }
  return pieces;
}

/**
 * One block element per piece. Each piece but the last ends with its line
 * feed, so the blocks show the same lines as the whole text would, and a
 * selection across them copies the same text.
 */
export function chunkBlock(piece: string): HTMLElement {
  const block = document.createElement("div");
  block.className = "text-chunk";
  block.textContent = piece;
  return block;
}
