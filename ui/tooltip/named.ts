// The name and the tooltip of a control whose face is an icon or a symbol.

/**
 * The attributes that give such a control one text as both its accessible
 * name (`aria-label`, what a screen reader says instead of the glyph) and its
 * tooltip (`data-tip`, drawn by Tooltips), so the two cannot drift apart.
 */
export function named(text: string): {
  readonly "aria-label": string;
  readonly "data-tip": string;
} {
  return { "aria-label": text, "data-tip": text };
}
