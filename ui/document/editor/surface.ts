// What the rest of the page may ask of the editor while it shows: its text to
// search, its selection, replacements, the find bar's marks, scrolling and
// Select All. The editor itself (codeEditor.ts) loads as a chunk of its own;
// this is all the page's other code knows of it.
import type { Matches, Searchable } from "../../find/search";

/** A range of the editor's positions, `from` ≤ `to`. */
export interface PositionRange {
  readonly from: number;
  readonly to: number;
}

export interface EditorSurface {
  /** The element that scrolls the editor's lines. */
  readonly scroller: HTMLElement;
  /** The text as it is now, to search; an offset in it is a position of the editor. */
  content(): Searchable;
  /** The main selection. */
  selection(): PositionRange;
  /** Where line `line` (from 1) starts; the end for a line past the last. */
  lineStart(line: number): number;
  /** Selects `range` and scrolls it into sight; the keyboard focus stays where it is. */
  select(range: PositionRange): void;
  /** Replaces every one of `ranges` (in order, none overlapping) by `insert`: one step of undo. */
  replace(ranges: readonly PositionRange[], insert: string): void;
  /**
   * Marks the find bar's matches where the editor draws them, the match
   * `current` (an index, or -1) apart; null takes the marks away. The marks
   * go with the next change of the text.
   */
  markMatches(matches: Matches | null, current: number): void;
  /** Selects the whole text, however much of it the editor has drawn. */
  selectAll(): void;
  focus(): void;
}
