// Where the find bar's current match goes when a Find in Folder result is
// opened: in the raw text and the editor, the result's own line and column;
// in the rendered view, the rendered match nearest to where the result's
// match lies among the text's matches. Pure.
import { offsetOfLine, type FindTarget } from "../find/findSession";
import { firstAtOrAfter, matcherFor, searchWindow, WINDOW, type Matches } from "../find/search";
import type { FolderQuery, FoundLine } from "../sources/types";
import { findOptionsOf } from "./options";

/** Where the line's first match starts in that line. */
export function columnOf(line: FoundLine): number {
  return line.column + (line.marks[0]?.[0] ?? 0);
}

/**
 * The target for `line` of a document whose text is `text`: its place in
 * the text when the text itself is shown, else where its match lies among all
 * the text's matches of `query`, for the rendered view to find its nearest.
 */
export function targetFor(
  text: string,
  line: FoundLine,
  query: FolderQuery,
  rendered: boolean,
): FindTarget {
  const place = { line: line.line, column: columnOf(line) };
  if (!rendered) return place;
  const re = matcherFor(query.query, findOptionsOf(query));
  const at = offsetOfLine(text, place.line) + place.column;
  const found: Matches = { starts: [], ends: [] };
  if (re)
    for (let i = 0; i < text.length;)
      i = searchWindow(text, re, i, Math.min(text.length, i + WINDOW), found);
  return {
    ordinal: firstAtOrAfter(found.starts, at),
    count: found.starts.length,
    fraction: at / Math.max(1, text.length),
  };
}
