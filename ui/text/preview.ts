// Where a long Markdown text's beginning can be rendered on its own, ahead of
// the whole, to show while the whole renders: just before a heading, where
// nothing above it can run on into what follows (no open fence; a heading
// ends any paragraph, list or quote). What comes after the cut can still
// change the beginning (a link whose reference is defined further on): the
// whole render replaces it.

/**
 * Texts shorter than this render whole at once, even on one core: their
 * render takes half a second or less, and a beginning shown first would be
 * one screen more, with the counts and the scroll bar's length still to come.
 */
export const PREVIEW_FROM = 2 * 1024 * 1024;

/** The beginning is at least this long: a screen or more at any window size. */
export const PREVIEW_AT = 16 * 1024;

/** And at most this long; without a heading in between there is no beginning. */
export const PREVIEW_UNTIL = 128 * 1024;

/** An ATX heading at the line's start (indented, it may belong to a list item above). */
const HEADING = /^#{1,6}(?:[ \t]|$)/;
/** A code fence's opening or closing line: its indent, then 3 or more '`' or '~'. */
const FENCE = /^( {0,3})(`{3,}|~{3,})(.*)$/;

/**
 * The length of `text`'s beginning to render ahead (see above), or the
 * text's whole length when it is too short for one or has no place to cut
 * between `at` and `until` characters.
 */
export function previewEnd(
  text: string,
  from = PREVIEW_FROM,
  at = PREVIEW_AT,
  until = PREVIEW_UNTIL,
): number {
  if (text.length < from) return text.length;
  // The fence a line is in: its character and length, or null.
  let fence: { readonly char: string; readonly length: number } | null = null;
  let blankBefore = false;
  let start = 0;
  while (start < text.length && start <= until) {
    const nl = text.indexOf("\n", start);
    const end = nl < 0 ? text.length : nl;
    const line = text.slice(start, end).replace(/\r$/, "");
    if (fence) {
      const m = FENCE.exec(line);
      if (m && m[2]![0] === fence.char && m[2]!.length >= fence.length && !m[3]!.trim())
        fence = null;
    } else if (start >= at && blankBefore && HEADING.test(line)) {
      return start;
    } else {
      const m = FENCE.exec(line);
      // A backtick fence's info string holds no backtick (else it is inline code).
      if (m && !(m[2]![0] === "`" && m[3]!.includes("`")))
        fence = { char: m[2]![0]!, length: m[2]!.length };
    }
    blankBefore = !fence && line.trim() === "";
    if (nl < 0) break;
    start = nl + 1;
  }
  return text.length;
}
