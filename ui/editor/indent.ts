// Tab and Shift+Tab in the editor as one text replacement: a caret gets a tab
// inserted, a selection has each of its lines indented or outdented.

export const INDENT = "\t";
/** Outdenting takes off one tab, or up to this many spaces. */
const SPACES = 4;

/** Replace `from`..`to` with `insert`, then select `selStart`..`selEnd`. */
export interface Edit {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
  readonly selStart: number;
  readonly selEnd: number;
}

/** How much leading indent `line` loses to one outdent. */
function outdentWidth(line: string): number {
  if (line.startsWith(INDENT)) return INDENT.length;
  let n = 0;
  while (n < SPACES && line[n] === " ") n++;
  return n;
}

/**
 * The edit Tab (or Shift+Tab when `outdent`) makes with `start`..`end`
 * selected in `text`; null when nothing changes. Only a caret indents by
 * inserting at itself; a selection, even within one line, moves its whole
 * lines. A selection ending at the very start of a line leaves that line alone.
 */
export function indentEdit(
  text: string,
  start: number,
  end: number,
  outdent: boolean,
): Edit | null {
  if (start === end && !outdent) {
    return { from: start, to: end, insert: INDENT, selStart: start + 1, selEnd: start + 1 };
  }
  const from = text.lastIndexOf("\n", start - 1) + 1;
  const lastChar = end > start && text[end - 1] === "\n" ? end - 1 : end;
  const nl = text.indexOf("\n", lastChar);
  const to = nl < 0 ? text.length : nl;
  const lines = text.slice(from, to).split("\n");
  let shiftStart = 0;
  let shiftEnd = 0;
  const changed = lines.map((line, i) => {
    const delta = outdent ? -outdentWidth(line) : INDENT.length;
    if (i === 0) shiftStart = Math.max(delta, from - start);
    shiftEnd += delta;
    return outdent ? line.slice(-delta) : INDENT + line;
  });
  const insert = changed.join("\n");
  if (insert === text.slice(from, to)) return null;
  // The caret or selection start keeps its place in the text of its line; a
  // selection from the start of a line keeps holding the whole line.
  const selStart = start === from && start !== end ? from : start + shiftStart;
  const selEnd = start === end ? selStart : end + shiftEnd;
  return { from, to, insert, selStart, selEnd };
}
