// Where a link hint's label goes beside its target, clear of every target's
// text: a label just before a link in a sentence of links would cover the end
// of the link before it.

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export type HintSide = "above" | "before" | "below";

/** The room between a label and its target's first letter, before it. */
const BEFORE_GAP = 3;
/** How far a label may reach into its target's line box, above or below: its letters start further in. */
const INTO_LINE = 2;
/** How far two boxes may touch without one covering the other. */
const TOUCH = 1.5;

const covers = (a: Box, b: Box): boolean =>
  Math.min(a.right, b.right) - Math.max(a.left, b.left) > TOUCH &&
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > TOUCH;

/** How much of `b` the box `a` covers. */
const overlap = (a: Box, b: Box): number =>
  covers(a, b)
    ? (Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
      (Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top))
    : 0;

const inside = (a: Box, bounds: Box): boolean =>
  a.left >= bounds.left &&
  a.right <= bounds.right &&
  a.top >= bounds.top &&
  a.bottom <= bounds.bottom;

/**
 * The part of a line of text's box `box` that its letters fill, for text of
 * `fontSize`: what lies below its baseline (descenders, an underline) and
 * above its capitals may be covered by a label over the gap between lines.
 */
export const lettersOf = (box: Box, fontSize: number): Box => ({
  left: box.left,
  right: box.right,
  top: box.top + 0.15 * fontSize,
  bottom: box.bottom - 0.25 * fontSize,
});

/**
 * Where a label of `width` × `height` goes for a target whose first line has
 * the box `first`: over the gap above that line, at its first letter; else
 * just before it; else over the gap below — the first of these within
 * `bounds` that covers none of `taken` (the targets' letters and the labels
 * already placed), or else the one of them that covers the least.
 */
export function hintPlace(
  first: Box,
  width: number,
  height: number,
  taken: readonly Box[],
  bounds: Box,
): Box & { readonly side: HintSide } {
  const middle = (first.top + first.bottom) / 2;
  const corners: { side: HintSide; left: number; top: number }[] = [
    { side: "above", left: first.left, top: first.top + INTO_LINE - height },
    { side: "before", left: first.left - BEFORE_GAP - width, top: middle - height / 2 },
    { side: "below", left: first.left, top: first.bottom - INTO_LINE },
  ];
  const sides = corners.map((s) => ({ ...s, right: s.left + width, bottom: s.top + height }));
  const within = sides.filter((s) => inside(s, bounds));
  const cost = (s: Box) => taken.reduce((sum, t) => sum + overlap(s, t), 0);
  const candidates = within.length > 0 ? within : sides;
  return candidates.reduce((best, s) => (cost(s) < cost(best) ? s : best));
}
