// How large a diagram's source is, counted before mermaid sees it: mermaid
// lays a diagram out in one piece on the page's thread (it measures its text
// in the page), and the layout's cost grows faster than its links, so a
// diagram past these limits shows as its source with the reason instead.

/** The most links (edges, messages, relations) a diagram may have. */
export const DIAGRAM_LINKS = 40;

/** The most statements (a node, a link, a task: one a line or between semicolons). */
export const DIAGRAM_STATEMENTS = 100;

/** The longest source mermaid is given, in characters. */
export const DIAGRAM_TEXT = 10_000;

/**
 * What draws a link in any of mermaid's kinds of diagram: a run of two or
 * more of "-", "=", "." or "~" (flowcharts, classes, states, relations), or
 * a dash before a head (sequence messages, "->>", "-x", "-)"). A label that
 * holds such a run counts as one more: the count errs on the side of too many.
 */
const LINK = /[-=.~]{2,}|-[>x)]/g;

/** A comment line ("%% …") or one of nothing but blanks. */
const EMPTY = /^\s*(?:%%.*)?$/;

export interface DiagramSize {
  readonly links: number;
  readonly statements: number;
}

/** The links and statements of a diagram's source (see LINK). */
export function diagramSize(source: string): DiagramSize {
  let links = 0;
  let statements = 0;
  for (const line of source.split("\n")) {
    if (EMPTY.test(line)) continue;
    for (const part of line.split(";")) if (part.trim() !== "") statements++;
    links += line.match(LINK)?.length ?? 0;
  }
  return { links, statements };
}

/** Why `source` is too large to draw, or null when it may be drawn. */
export function tooLargeToDraw(source: string): string | null {
  if (source.length > DIAGRAM_TEXT) {
    return `too large to draw here (${source.length} characters; at most ${DIAGRAM_TEXT})`;
  }
  const { links, statements } = diagramSize(source);
  if (links > DIAGRAM_LINKS) {
    return `too large to draw here (${links} links; at most ${DIAGRAM_LINKS})`;
  }
  if (statements > DIAGRAM_STATEMENTS) {
    return `too large to draw here (${statements} statements; at most ${DIAGRAM_STATEMENTS})`;
  }
  return null;
}
