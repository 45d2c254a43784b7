// A render's HTML as the page takes it in: the runs between its trust marks
// (see text/trustMarks.ts) parsed apart, every second one the renderer's own
// markup, which needs no sanitizing. Parsed apart, no raw HTML of one run can
// reach into another: an element left open closes where its run ends.

/**
 * A new mark: a comment with 128 random bits, for one render worker's
 * lifetime (or, the same for all, for the parts of one text).
 */
export function newTrustMark(): string {
  const bits = crypto.getRandomValues(new Uint8Array(16));
  return `<!--ivrel-${[...bits].map((b) => b.toString(16).padStart(2, "0")).join("")}-->`;
}

/** The parsed HTML, and the top-level nodes of it that are the renderer's own markup. */
export interface Pieces {
  readonly content: DocumentFragment;
  readonly trusted: WeakSet<Node>;
}

/**
 * Parses `html` in a template (its inert document, where nothing loads or
 * runs); with `mark`, run by run, the runs after an odd number of marks
 * trusted. Without a mark every node is to be judged.
 */
export function parsePieces(html: string, mark?: string): Pieces {
  const template = document.createElement("template");
  const trusted = new WeakSet<Node>();
  if (!mark || !html.includes(mark)) {
    template.innerHTML = html;
    return { content: template.content, trusted };
  }
  const content = template.content.ownerDocument.createDocumentFragment();
  html.split(mark).forEach((piece, i) => {
    template.innerHTML = piece;
    if (i % 2 === 1) for (const node of template.content.childNodes) trusted.add(node);
    content.append(template.content);
  });
  return { content, trusted };
}

/** `html` without its trust marks, for whatever judges all of it (an export). */
export function withoutMarks(html: string, mark?: string): string {
  return mark ? html.split(mark).join("") : html;
}
