// The find bar's session: the query and its options, the search over what the
// document pane shows (through its handle) in time-boxed slices, the marks
// over the matches and which match is current. One per window; it owns this
// state and tells its listeners of each change.
import { ArticleHandle } from "../document/article/articleHandle";
import type { EditorSurface } from "../document/editor/surface";
import type { Scheduler } from "../render/insertHtml";
import {
  DEFAULT_FIND_OPTIONS,
  firstAtOrAfter,
  matcherFor,
  searchWindow,
  WINDOW,
  type FindOptions,
  type Matches,
  type Searchable,
} from "./search";

/** The highlight names of every match and of the current one (styled in findBar.css). */
export const FIND_MARK = "find";
export const CURRENT_MARK = "find-current";

/** Work per slice of the search; the page handles input and paints between slices. */
const SLICE_MS = 8;
/**
 * Only the matches in sight are marked, and this many on either side: the
 * engine's cost to paint and scroll grows with every mark it holds (a few
 * hundred cost nothing, thousands hold each frame for a tenth of a second).
 */
export const MARK_AROUND = 50;
/** The most matches marked at once. */
export const MARK_MAX = 600;

/**
 * Which match an opened bar makes current. In a text that is the searched
 * text itself (the raw view, the editor): the one at a line (from 1) and a
 * column of it. In a rendered view of that text: the one nearest to where
 * the `ordinal`-th of the text's `count` matches lies, at `fraction` of the
 * text — the same one when the rendered view holds as many matches.
 */
export type FindTarget =
  | { readonly line: number; readonly column: number }
  | { readonly ordinal: number; readonly count: number; readonly fraction: number };

/** Where line `line` (from 1) of `text` starts; the end for a line past it. */
export function offsetOfLine(text: string, line: number): number {
  let at = 0;
  for (let n = 1; n < line; n++) {
    const nl = text.indexOf("\n", at);
    if (nl < 0) return text.length;
    at = nl + 1;
  }
  return at;
}

/** The match of `starts` (in a text of `length`) that `target` names; -1 when there is none. */
export function nearestMatch(
  starts: readonly number[],
  length: number,
  target: { readonly ordinal: number; readonly count: number; readonly fraction: number },
): number {
  if (starts.length === 0) return -1;
  if (starts.length === target.count)
    return Math.min(Math.max(0, target.ordinal), starts.length - 1);
  const at = target.fraction * Math.max(1, length);
  const after = firstAtOrAfter(starts, at);
  if (after === 0) return 0;
  if (after === starts.length) return starts.length - 1;
  return at - starts[after - 1]! <= starts[after]! - at ? after - 1 : after;
}

export interface FindState {
  readonly open: boolean;
  readonly query: string;
  readonly options: FindOptions;
  /** Matches found so far. */
  readonly total: number;
  /** The current match's index, or -1. */
  readonly current: number;
  /** The search has been through the whole text. */
  readonly done: boolean;
  /** Counts the requests to put the focus in a field (each Ctrl+F or Ctrl+H). */
  readonly focus: number;
  /** The field the last request was for: the query's, or (Ctrl+H) the replacement's. */
  readonly field: "find" | "replace";
}

/** What is searched: the article's or raw view's whole text, or the editor's. */
type Source =
  | { readonly text: string; readonly editor: null }
  | { readonly text: Searchable; readonly editor: EditorSurface };

const tasks: Scheduler = {
  next: (fn) => setTimeout(fn, 0),
  cancel: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class FindSession {
  private state: FindState = {
    open: false,
    query: "",
    options: DEFAULT_FIND_OPTIONS,
    total: 0,
    current: -1,
    done: true,
    focus: 0,
    field: "find",
  };
  private readonly listeners = new Set<() => void>();
  private source: Source | null = null;
  private re: RegExp | null = null;
  private matches: Matches = { starts: [], ends: [] };
  /** Where the search goes on. */
  private at = 0;
  /** The matches marked, [from, to) of the list; from = to when none are. */
  private marked = { from: 0, to: 0 };
  private frame = 0;
  /** The text offset the current match is chosen from: the first match at or after it. */
  private anchor = 0;
  /**
   * The current match is still to be chosen, and brought into view when
   * `reveal`; with `nearest`, once the whole text is searched.
   */
  private seeking: {
    readonly reveal: boolean;
    readonly nearest?: Extract<FindTarget, { ordinal: number }>;
  } | null = null;
  /** What the next search makes current (see `openAt`). */
  private target: FindTarget | null = null;
  private pending: unknown = null;
  /** The last request for the focus the bar took (see `claimFocus`). */
  private focusServed = 0;

  constructor(
    private readonly handle: ArticleHandle,
    private readonly scheduler: Scheduler = tasks,
    private readonly now: () => number = () => performance.now(),
  ) {
    // Matches folded in a closed details are not marked (see ArticleHandle.folded): mark again.
    handle.onToggle(() => this.markAgain());
    // The marks follow the reader, once a frame at most.
    handle.onScroll(() => {
      if (this.frame !== 0 || !this.state.open) return;
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.markInSight();
      });
    });
  }

  /** The state now; a new object after each change. */
  get(): FindState {
    return this.state;
  }

  /** Calls `listener` after each change; answers the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * Opens the bar and searches from where the reader is; asks for the focus
   * (again, when it is open) in its field, `field` (the query's or, Ctrl+H, the
   * replacement's), unless `takeFocus` is false.
   */
  open(takeFocus = true, field: "find" | "replace" = "find"): void {
    const wasOpen = this.state.open;
    this.update({ open: true, focus: this.state.focus + (takeFocus ? 1 : 0), field });
    if (!wasOpen) this.restart(true, null);
  }

  /** True once for each request for the focus: the bar takes it then. */
  claimFocus(): boolean {
    if (this.focusServed === this.state.focus) return false;
    this.focusServed = this.state.focus;
    return true;
  }

  /** Closes the bar: the marks go, the editor keeps the current match selected. */
  close(): void {
    if (!this.state.open) return;
    this.stop();
    this.clearMarks();
    this.source = null;
    this.update({ open: false, total: 0, current: -1, done: true });
  }

  /**
   * Opens the bar on `query` with `options` and makes `target` the current
   * match, brought into view; the focus stays where it is.
   */
  openAt(query: string, options: FindOptions, target: FindTarget): void {
    this.stop();
    this.source = null;
    this.target = target;
    this.update({ open: true, query, options });
    this.restart(true, null);
  }

  setQuery(query: string): void {
    if (query === this.state.query) return;
    this.update({ query });
    this.restart(true, this.currentStart());
  }

  setOptions(options: FindOptions): void {
    this.update({ options });
    this.restart(true, this.currentStart());
  }

  /** What the pane shows changed: searched again, the view left where it is. */
  refresh(): void {
    this.source = null;
    if (this.state.open) this.restart(false, this.currentStart());
  }

  /**
   * The next match, after the last going back to the first; opens the bar
   * when closed (its field taking the focus unless `takeFocus` is false).
   */
  next(takeFocus = true): void {
    this.step(1, takeFocus);
  }

  previous(takeFocus = true): void {
    this.step(-1, takeFocus);
  }

  /**
   * In the editor: the editor and the matches found so far (all of them,
   * searched to the end first, with `complete`), with the current one; null
   * while the bar is closed or the editor does not show.
   */
  editorMatches(
    complete = false,
  ): { editor: EditorSurface; matches: Matches; current: number } | null {
    const source = this.state.open ? this.read() : null;
    if (!source?.editor || !this.re) return null;
    if (complete) {
      this.stop();
      const { text } = source;
      while (this.at < text.length)
        this.at = searchWindow(
          text,
          this.re,
          this.at,
          Math.min(text.length, this.at + WINDOW),
          this.matches,
        );
    }
    return { editor: source.editor, matches: this.matches, current: this.state.current };
  }

  /** The text changed under the bar: searched again, the current match the first at or after `anchor`. */
  searchAgain(anchor: number | null): void {
    this.source = null;
    this.restart(true, anchor);
  }

  // --- The search -------------------------------------------------------------

  private markAgain(): void {
    if (!this.state.open || !this.source || this.source.editor) return;
    this.marked = { from: 0, to: 0 };
    this.markInSight();
    this.showCurrent(false);
  }

  private step(by: 1 | -1, takeFocus: boolean): void {
    if (!this.state.open) {
      this.open(takeFocus);
      return;
    }
    const { total, current, done } = this.state;
    if (total === 0) return;
    let next = current < 0 ? 0 : current + by;
    if (next >= total) next = done ? 0 : current;
    if (next < 0) next = done ? total - 1 : 0;
    this.seeking = null;
    this.anchor = this.matches.starts[next]!;
    this.update({ current: next });
    this.showCurrent(true);
  }

  private currentStart(): number | null {
    const { current } = this.state;
    return current >= 0 ? (this.matches.starts[current] ?? null) : null;
  }

  private stop(): void {
    if (this.pending !== null) this.scheduler.cancel(this.pending);
    this.pending = null;
  }

  /** Reads what is shown, or keeps what was read while it has not changed. */
  private read(): Source {
    if (this.source) return this.source;
    const editor = this.handle.editor();
    if (editor) return (this.source = { text: editor.content(), editor });
    return (this.source = { text: this.handle.searchText(), editor: null });
  }

  /** Starts the search again; the current match is the first at or after `anchor` (else where the reader is). */
  private restart(reveal: boolean, anchor: number | null): void {
    this.stop();
    this.clearMarks();
    this.matches = { starts: [], ends: [] };
    this.at = 0;
    this.marked = { from: 0, to: 0 };
    this.re = matcherFor(this.state.query, this.state.options);
    if (!this.state.open || !this.re) {
      this.seeking = null;
      this.update({ total: 0, current: -1, done: true });
      return;
    }
    const source = this.read();
    const target = this.target;
    this.target = null;
    if (target && "line" in target)
      this.anchor =
        (source.editor
          ? source.editor.lineStart(target.line)
          : offsetOfLine(source.text, target.line)) + target.column;
    else if (anchor !== null) this.anchor = anchor;
    else if (source.editor) this.anchor = source.editor.selection().from;
    else this.anchor = this.handle.offsetAtTop();
    this.seeking = target && "ordinal" in target ? { reveal, nearest: target } : { reveal };
    this.update({ total: 0, current: -1, done: false });
    this.slice();
  }

  /** One time-boxed slice: search windows of the text, mark what was found, choose the current. */
  private slice(): void {
    this.pending = null;
    const source = this.source;
    const re = this.re;
    if (!source || !re) return;
    const { text } = source;
    const started = this.now();
    while (this.at < text.length && this.now() - started < SLICE_MS) {
      this.at = searchWindow(
        text,
        re,
        this.at,
        Math.min(text.length, this.at + WINDOW),
        this.matches,
      );
    }
    const done = this.at >= text.length;
    const total = this.matches.starts.length;
    let current = this.state.current;
    let reveal = false;
    const nearest = this.seeking?.nearest;
    if (this.seeking && nearest) {
      if (done) {
        current = nearestMatch(this.matches.starts, text.length, nearest);
        reveal = this.seeking.reveal && current >= 0;
        this.seeking = null;
      }
    } else if (this.seeking) {
      const first = firstAtOrAfter(this.matches.starts, this.anchor);
      if (first < total || (done && total > 0)) {
        current = first < total ? first : 0;
        reveal = this.seeking.reveal;
        this.seeking = null;
      }
    }
    const chosen = current !== this.state.current;
    this.update({ total, current, done });
    // Bringing the current match into view moves the sight before it is marked.
    if (chosen) this.showCurrent(reveal);
    this.markInSight();
    if (!done) this.pending = this.scheduler.next(() => this.slice());
  }

  /**
   * Marks the matches in sight and MARK_AROUND on either side (MARK_MAX at
   * most), unless those are marked already. Matches folded in a closed
   * details are left unmarked.
   */
  private markInSight(): void {
    const editor = this.source?.editor;
    if (editor) {
      if (this.state.open) editor.markMatches(this.matches, this.state.current);
      return;
    }
    if (!this.source || !this.handle.canMark() || !this.state.open) return;
    const { starts, ends } = this.matches;
    const [top, bottom] = this.handle.offsetsInSight();
    const first = firstAtOrAfter(starts, top);
    const last = firstAtOrAfter(starts, bottom);
    if (first >= this.marked.from && last <= this.marked.to && this.marked.to > this.marked.from)
      return;
    const from = Math.max(0, first - MARK_AROUND);
    const to = Math.min(starts.length, last + MARK_AROUND, from + MARK_MAX);
    const ranges: StaticRange[] = [];
    let unplaced = false;
    for (let i = from; i < to; i++) {
      // Only where the text is laid out: a match in a part not laid out is marked once it is.
      const range = this.handle.rangeAt(starts[i]!, ends[i]!, false);
      if (!range) unplaced = true;
      else if (!ArticleHandle.folded(range.startContainer)) ranges.push(range);
    }
    this.handle.mark(FIND_MARK, ranges);
    // Marked up to the end of what was found so far: matches found later are still to mark.
    const end = to === starts.length && !this.state.done ? to - 1 : to;
    this.marked = unplaced ? { from: 0, to: 0 } : { from, to: end };
    // The current match, when it was out of what was laid out before.
    if (this.state.current >= 0 && this.state.current >= from && this.state.current < to)
      this.showCurrent(false);
  }

  /** Marks the current match apart; with `reveal`, brings it into view (selects it in the editor). */
  private showCurrent(reveal: boolean): void {
    const source = this.source;
    const i = this.state.current;
    if (!source || i < 0) return;
    const from = this.matches.starts[i]!;
    const to = this.matches.ends[i]!;
    if (source.editor) {
      if (reveal) source.editor.select({ from, to });
      source.editor.markMatches(this.matches, i);
      return;
    }
    // Brought into view, its part of the document is laid out; else only where it is.
    const range = this.handle.rangeAt(from, to, reveal);
    if (!range) {
      this.handle.clearMarks(CURRENT_MARK);
      return;
    }
    if (reveal) this.handle.reveal(range);
    if (ArticleHandle.folded(range.startContainer)) this.handle.clearMarks(CURRENT_MARK);
    else this.handle.mark(CURRENT_MARK, [range], 1);
  }

  /** Takes the marks away, in the article or the editor. */
  private clearMarks(): void {
    this.handle.clearMarks(FIND_MARK);
    this.handle.clearMarks(CURRENT_MARK);
    (this.source?.editor ?? this.handle.editor())?.markMatches(null, -1);
  }

  private update(change: Partial<FindState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
