// The moves of single-key navigation through the document pane's handle: by
// a line, half a page and a page, to either end, and from heading to heading.
import type { ArticleHandle, HeadingPlace } from "../document/article/articleHandle";

/** What the moves need of the pane's handle. */
export type MovingPane = Pick<
  ArticleHandle,
  | "scrollBy"
  | "scrollTo"
  | "scrollToEnd"
  | "scrollTop"
  | "viewHeight"
  | "lineHeight"
  | "headings"
  | "headingTop"
  | "headingElement"
>;

export type ScrollMove = "lineDown" | "lineUp" | "pageDown" | "pageUp" | "halfDown" | "halfUp";

/** How far a move scrolls: a page keeps two lines of the last one in sight. */
export function scrollDistance(move: ScrollMove, view: number, line: number): number {
  const page = Math.max(line, view - 2 * line);
  switch (move) {
    case "lineDown":
      return line;
    case "lineUp":
      return -line;
    case "pageDown":
      return page;
    case "pageUp":
      return -page;
    case "halfDown":
      return view / 2;
    case "halfUp":
      return -view / 2;
  }
}

export function scrollMove(pane: MovingPane, move: ScrollMove): void {
  pane.scrollBy(scrollDistance(move, pane.viewHeight(), pane.lineHeight()));
}

/** A heading counts as at the top within this many pixels of it. */
const AT = 2;

export type HeadingMove = "nextHeading" | "previousHeading" | "nextSection" | "previousSection";

/**
 * Moves heading to heading. Remembers the heading it last went to and where
 * the pane was then, so that near the end of a document, where a heading
 * cannot come up to the top, the next press still goes on to the next one.
 */
export class HeadingMoves {
  private last: { readonly heading: string; readonly index: number; readonly top: number } | null =
    null;

  constructor(private readonly pane: MovingPane) {}

  /**
   * Goes to the next or previous heading (any level), or of a section (the
   * same or a higher level than the heading the reader is under). False when
   * there is none that way.
   */
  move(move: HeadingMove): boolean {
    const headings = this.pane.headings();
    if (headings.length === 0) return false;
    const forward = move === "nextHeading" || move === "nextSection";
    const here = this.current(headings);
    let from: number;
    if (here.exact) from = forward ? here.index + 1 : here.index - 1;
    else from = forward ? here.index + 1 : here.index;
    const level =
      move === "nextSection" || move === "previousSection"
        ? here.index >= 0
          ? headings[here.index]!.level
          : 6
        : 6;
    const step = forward ? 1 : -1;
    for (let i = from; i >= 0 && i < headings.length; i += step) {
      if (headings[i]!.level > level) continue;
      // Laid out first where it is not yet.
      const heading = this.pane.headingElement(i);
      if (!heading) continue;
      this.pane.scrollTo(heading);
      this.last = { heading: headings[i]!.id, index: i, top: this.pane.scrollTop() };
      return true;
    }
    return false;
  }

  /**
   * The heading the reader is at: the one last gone to while the pane has not
   * moved since (`exact`), else the last one at or above the top (-1 above
   * the first), `exact` when it is at the top itself.
   */
  private current(headings: readonly HeadingPlace[]): { index: number; exact: boolean } {
    const last = this.last;
    if (last && last.top === this.pane.scrollTop() && headings[last.index]?.id === last.heading) {
      return { index: last.index, exact: true };
    }
    // Headings are in document order, so their tops rise: the last at or above the line.
    let lo = 0;
    let hi = headings.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((this.pane.headingTop(mid) ?? 0) <= AT) lo = mid + 1;
      else hi = mid;
    }
    const index = lo - 1;
    const exact = index >= 0 && Math.abs(this.pane.headingTop(index) ?? 0) <= AT;
    return { index, exact };
  }
}
