// How large a diagram's source is, counted before mermaid sees it: mermaid
// lays a diagram out in one piece (it measures its text in a page), and the
// layout's cost grows faster than its links, so a diagram past the limits of
// where it is drawn shows as its source with the reason instead.

/** How large a diagram may be to be drawn in one place. */
export interface DiagramLimits {
  /** The most links (edges, messages, relations). */
  readonly links: number;
  /** The most statements (a node, a link, a task: one a line or between semicolons). */
  readonly statements: number;
  /** The longest source, in characters. */
  readonly text: number;
}

/**
 * Drawn on the page's own thread (a browser): small enough that the page is
 * held no longer than a frame or two.
 */
export const IN_PAGE: DiagramLimits = { links: 40, statements: 100, text: 10_000 };

/**
 * Drawn off the page, in a process of its own (the window): what that
 * process lays out within its time budget, mermaid's own bound on links and
 * its own longest source.
 */
export const OFF_PAGE: DiagramLimits = { links: 500, statements: 1_000, text: 50_000 };

/** The in-page limits by name, as the browser build draws. */
export const DIAGRAM_LINKS = IN_PAGE.links;
export const DIAGRAM_STATEMENTS = IN_PAGE.statements;
export const DIAGRAM_TEXT = IN_PAGE.text;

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

/** Why `source` is too large to draw within `limits`, or null when it may be drawn. */
export function tooLargeToDraw(source: string, limits: DiagramLimits = IN_PAGE): string | null {
  if (source.length > limits.text) {
    return `too large to draw here (${source.length} characters; at most ${limits.text})`;
  }
  const { links, statements } = diagramSize(source);
  if (links > limits.links) {
    return `too large to draw here (${links} links; at most ${limits.links})`;
  }
  if (statements > limits.statements) {
    return `too large to draw here (${statements} statements; at most ${limits.statements})`;
  }
  return null;
}
