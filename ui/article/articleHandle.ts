// The document pane as the rest of the page may use it, without reaching into
// its DOM: scrolling to a place, where the reader is, the text shown (to
// search) and marks over ranges of it, and when a large document is all in.
// The document view attaches what it shows; everything else asks the handle.
import type { EditorSurface } from "../editor/surface";
import { fragmentTarget } from "../links";

/** What the pane shows: the rendered article, the raw text, or the editor. */
export type ShownKind = "rendered" | "raw" | "editor";

/** The text of the shown content, and where each of its text nodes starts in it. */
export interface ShownText {
  readonly text: string;
  readonly nodes: readonly Text[];
  readonly starts: readonly number[];
}

const HEADINGS = "h1, h2, h3, h4, h5, h6";

/** Elements whose text a reader sees apart from the text around them. */
const BLOCKS =
  "address, article, aside, blockquote, caption, dd, details, div, dl, dt, figcaption, figure, " +
  "footer, h1, h2, h3, h4, h5, h6, header, li, main, ol, p, pre, section, summary, table, td, " +
  "th, tr, ul";

/** One highlight: the ranges it paints and the order it paints in. */
interface Highlight {
  add(range: AbstractRange): void;
  priority: number;
}

/** The custom highlights registry, where the engine has one. */
interface HighlightRegistry {
  set(name: string, highlight: Highlight): void;
  delete(name: string): void;
}
function highlights(): { registry: HighlightRegistry; make: () => Highlight } | null {
  const css = globalThis.CSS as { highlights?: HighlightRegistry } | undefined;
  const Make = (globalThis as { Highlight?: new () => Highlight }).Highlight;
  if (!css?.highlights || !Make) return null;
  return { registry: css.highlights, make: () => new Make() };
}

/** Where `offset` of `shown` lies: the node holding it; at a boundary, the earlier node for an end. */
function position(shown: ShownText, offset: number, end: boolean): [Text, number] {
  let lo = 0;
  let hi = shown.starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    const s = shown.starts[mid]!;
    if (s < offset || (!end && s === offset)) lo = mid;
    else hi = mid - 1;
  }
  const node = shown.nodes[lo]!;
  // A break between blocks belongs to no node: it ends the earlier one.
  return [node, Math.min(offset - shown.starts[lo]!, node.data.length)];
}

/**
 * One per window. Page thread only. The document view calls `attach` and
 * `inserting`/`inserted`; readers call the rest, which answer nothing (null,
 * 0, empty) while nothing is shown.
 */
export class ArticleHandle {
  private pane: HTMLElement | null = null;
  private shown: HTMLElement | null = null;
  private kind: ShownKind | null = null;
  private editorSurface: EditorSurface | null = null;
  private busy = false;
  private waiting: (() => void)[] = [];
  private marked = new Map<string, Highlight>();
  private readonly listeners = new Set<() => void>();
  private readonly leaveListeners = new Set<() => void>();
  private readonly scrollListeners = new Set<() => void>();
  private readonly onPaneScroll = () => {
    for (const listener of this.scrollListeners) listener();
  };
  private readonly toggleListeners = new Set<() => void>();
  private readonly onPaneToggle = () => {
    for (const listener of this.toggleListeners) listener();
  };

  // --- For the document view -------------------------------------------------

  /**
   * `shown` (inside the scrolling `pane`) is what the pane now shows; null for
   * nothing. For the editor, `editor` once it is there.
   */
  attach(
    pane: HTMLElement | null,
    shown: HTMLElement | null,
    kind: ShownKind | null,
    editor: EditorSurface | null = null,
  ): void {
    if (this.pane !== pane) {
      this.pane?.removeEventListener("scroll", this.onPaneScroll);
      pane?.addEventListener("scroll", this.onPaneScroll, { passive: true });
      // A details element's toggle does not bubble: heard on the way down.
      this.pane?.removeEventListener("toggle", this.onPaneToggle, true);
      pane?.addEventListener("toggle", this.onPaneToggle, true);
    }
    // The raw text and the editor scroll themselves (see `scroller`).
    const scrolls = (el: HTMLElement | null, k: ShownKind | null) =>
      el && (k === "raw" || k === "editor") ? el : null;
    const before = scrolls(this.shown, this.kind);
    const after = scrolls(shown, kind);
    if (before !== after) {
      before?.removeEventListener("scroll", this.onPaneScroll);
      after?.addEventListener("scroll", this.onPaneScroll, { passive: true });
    }
    this.pane = pane;
    this.shown = shown;
    this.kind = shown ? kind : null;
    this.editorSurface = this.kind === "editor" ? editor : null;
    this.clearMarks();
  }

  /** Content is going in a piece at a time. */
  inserting(): void {
    this.busy = true;
  }

  /**
   * What is on show is about to go (other content comes, or the view leaves):
   * listeners of `onLeave` hear of it while it is still there.
   */
  leaving(): void {
    for (const listener of this.leaveListeners) listener();
  }

  /** The last piece is in: waiters for `settled` go on, listeners hear of it. */
  inserted(): void {
    this.busy = false;
    for (const go of this.waiting.splice(0)) go();
    for (const listener of this.listeners) listener();
  }

  // --- For readers -------------------------------------------------------------

  /** What is shown, or null. */
  showing(): ShownKind | null {
    return this.kind;
  }

  /** Resolves once what is shown is all in (at once when it is). */
  settled(): Promise<void> {
    if (!this.busy) return Promise.resolve();
    return new Promise((go) => this.waiting.push(go));
  }

  /** Calls `listener` each time an insertion completes; answers the unsubscribe. */
  onInserted(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Calls `listener` each time what is on show is about to go; answers the unsubscribe. */
  onLeave(listener: () => void): () => void {
    this.leaveListeners.add(listener);
    return () => this.leaveListeners.delete(listener);
  }

  /** Calls `listener` each time the pane (or the raw text, or the editor) scrolls; answers the unsubscribe. */
  onScroll(listener: () => void): () => void {
    this.scrollListeners.add(listener);
    return () => this.scrollListeners.delete(listener);
  }

  /** Calls `listener` each time a `details` element of the shown content opens or closes. */
  onToggle(listener: () => void): () => void {
    this.toggleListeners.add(listener);
    return () => this.toggleListeners.delete(listener);
  }

  /**
   * Whether `node` is folded away: inside a closed `details`, outside its
   * summary. The engine lays such text out as nothing, and a mark over it
   * would show on the text after it instead.
   */
  static folded(node: Node): boolean {
    const details = node.parentElement?.closest("details:not([open])");
    if (!details) return false;
    const summary = node.parentElement?.closest("summary");
    return !summary || summary.parentElement !== details;
  }

  /** What scrolls: the raw text and the editor scroll themselves, the article the pane. */
  private scroller(): HTMLElement | null {
    if (this.kind === "editor") return this.editorSurface?.scroller ?? null;
    return this.kind === "raw" ? this.shown : this.pane;
  }

  /** The scroll offset of what is shown. */
  scrollTop(): number {
    return this.scroller()?.scrollTop ?? 0;
  }

  /**
   * Puts the keyboard focus on the pane itself, where the document's keys
   * act; false when nothing is shown.
   */
  focusPane(): boolean {
    if (!this.pane || !this.kind) return false;
    this.pane.focus({ preventScroll: true });
    return true;
  }

  /** Scrolls what is shown by `delta` pixels (down when positive). */
  scrollBy(delta: number): void {
    const pane = this.scroller();
    if (pane) pane.scrollTop += delta;
  }

  /** Scrolls to the end of what is shown. */
  scrollToEnd(): void {
    const pane = this.scroller();
    if (pane) pane.scrollTop = pane.scrollHeight;
  }

  /** The height of the part of what is shown that is in sight; 0 while nothing is. */
  viewHeight(): number {
    return this.kind ? (this.scroller()?.clientHeight ?? 0) : 0;
  }

  /** The height of one line of the shown text, in pixels. */
  lineHeight(): number {
    const shown = this.shown;
    if (!shown) return 0;
    const style = getComputedStyle(shown.querySelector("p, li, pre") ?? shown);
    const line = parseFloat(style.lineHeight);
    return Number.isFinite(line) ? line : parseFloat(style.fontSize) * 1.2 || 16;
  }

  /**
   * Where `el` of the shown content is: its top's distance below the top
   * edge of what scrolls (negative above it); null for anything else.
   */
  topOf(el: Element): number | null {
    const pane = this.scroller();
    if (!pane || !this.shown?.contains(el)) return null;
    return el.getBoundingClientRect().top - pane.getBoundingClientRect().top;
  }

  /**
   * The elements of the shown content that `selector` finds and that are in
   * sight, at least in part, in document order.
   */
  inSight(selector: string): HTMLElement[] {
    const pane = this.scroller();
    if (!pane || !this.shown || this.kind === "editor") return [];
    const box = pane.getBoundingClientRect();
    return [...this.shown.querySelectorAll<HTMLElement>(selector)].filter((el) => {
      const r = el.getBoundingClientRect();
      return (
        (r.width > 0 || r.height > 0) &&
        r.bottom > box.top &&
        r.top < box.bottom &&
        r.right > box.left &&
        r.left < box.right
      );
    });
  }

  /**
   * Takes the reader to the place a fragment ("#install", "#user-content-install")
   * names in the shown content: its element at the top of the pane, just
   * below the toolbar, and keyboard focus on it. False when nothing has that name.
   */
  goTo(fragment: string): boolean {
    const target =
      this.shown && this.kind !== "editor" ? fragmentTarget(this.shown, fragment) : null;
    if (!(target instanceof HTMLElement)) return false;
    this.scrollTo(target);
    if (!target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
    target.focus({ preventScroll: true });
    return true;
  }

  /** Scrolls to an offset, or so that an element of the shown content is at the top. */
  scrollTo(target: Element | number): void {
    const pane = this.scroller();
    if (!pane) return;
    if (typeof target === "number") {
      pane.scrollTop = target;
      return;
    }
    if (!this.shown?.contains(target)) return;
    const offset = target.getBoundingClientRect().top - pane.getBoundingClientRect().top;
    pane.scrollTop += offset;
  }

  /**
   * The heading of the rendered article at the top of the pane: the last one
   * whose top is at or above the pane's top (a little below it counts); above
   * the first, that one while it is in sight (the start of the document);
   * else null.
   */
  headingAtTop(slack = 8): HTMLElement | null {
    if (this.kind !== "rendered" || !this.pane || !this.shown) return null;
    const top = this.pane.getBoundingClientRect().top + slack;
    const all = this.shown.querySelectorAll<HTMLElement>(HEADINGS);
    // Headings are in document order, so their tops rise: the last above the line.
    let lo = 0;
    let hi = all.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (all[mid]!.getBoundingClientRect().top <= top) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) return all[lo - 1]!;
    const first = all[0];
    return first && first.getBoundingClientRect().top < this.pane.getBoundingClientRect().bottom
      ? first
      : null;
  }

  /** The headings of the rendered article, in order. */
  headings(): HTMLElement[] {
    if (this.kind !== "rendered" || !this.shown) return [];
    return [...this.shown.querySelectorAll<HTMLElement>(HEADINGS)];
  }

  /** The element of the shown content with this id, or null. */
  byId(id: string): HTMLElement | null {
    if (!this.shown || id === "") return null;
    for (const el of this.shown.querySelectorAll<HTMLElement>("[id]")) if (el.id === id) return el;
    return null;
  }

  /**
   * Selects everything shown and nothing else (not the window around it): the
   * editor's text, or the article's or raw view's content. False when nothing is shown.
   */
  selectAll(): boolean {
    const shown = this.shown;
    if (!shown) return false;
    if (this.kind === "editor") {
      this.editorSurface?.selectAll();
      return this.editorSurface !== null;
    }
    const selection = shown.ownerDocument.getSelection();
    if (!selection) return false;
    const range = shown.ownerDocument.createRange();
    range.selectNodeContents(shown);
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }

  /** The editor, while it is what the pane shows and is there (its text is no nodes). */
  editor(): EditorSurface | null {
    return this.editorSurface;
  }

  /**
   * The text of the rendered article or the raw view, node by node; empty for
   * the editor. With `breaks`, a line break stands between the text of two
   * blocks and after a `br`, where a reader sees the texts apart (so that a
   * search finds no word made of two table cells); `starts` still say where
   * each node's own text begins.
   */
  text(breaks = false): ShownText {
    const nodes: Text[] = [];
    const starts: number[] = [];
    const parts: string[] = [];
    let length = 0;
    if (this.shown && this.kind !== "editor") {
      const walker = document.createTreeWalker(this.shown, NodeFilter.SHOW_TEXT);
      let parent: Element | null = null;
      let block: Element | null = null;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const node = n as Text;
        if (breaks && nodes.length > 0) {
          const before: Element | null = block;
          if (node.parentElement !== parent) {
            parent = node.parentElement;
            block = parent?.closest(BLOCKS) ?? null;
          }
          if (block !== before || node.previousSibling?.nodeName === "BR") {
            parts.push("\n");
            length += 1;
          }
        } else if (breaks) {
          parent = node.parentElement;
          block = parent?.closest(BLOCKS) ?? null;
        }
        starts.push(length);
        nodes.push(node);
        parts.push(node.data);
        length += node.data.length;
      }
    }
    return { text: parts.join(""), nodes, starts };
  }

  /** A DOM range over the characters [from, to) of `shown`. */
  static range(shown: ShownText, from: number, to: number): Range {
    const range = document.createRange();
    const [startNode, startOffset] = position(shown, from, false);
    const [endNode, endOffset] = position(shown, to, true);
    range.setStart(startNode, startOffset);
    range.setEnd(endNode, endOffset);
    return range;
  }

  /**
   * The same as a static range: cheaper by far when there are thousands (the
   * page need not keep it up to date as the document changes).
   */
  static staticRange(shown: ShownText, from: number, to: number): StaticRange {
    const [startContainer, startOffset] = position(shown, from, false);
    const [endContainer, endOffset] = position(shown, to, true);
    return new StaticRange({ startContainer, startOffset, endContainer, endOffset });
  }

  /**
   * The character offset in `shown` of the first text at or below the pane's
   * top edge: where a reader is. 0 when nothing is shown or nothing is below.
   */
  offsetAtTop(shown: ShownText): number {
    return this.offsetsInSight(shown)[0];
  }

  /**
   * Where the text in sight begins and ends in `shown`: the offsets of the
   * first text node reaching below the pane's top edge and of the first
   * reaching below its bottom edge (the text's length when none does).
   */
  offsetsInSight(shown: ShownText): [number, number] {
    if (!this.pane || shown.nodes.length === 0) return [0, 0];
    const box = this.pane.getBoundingClientRect();
    const range = document.createRange();
    // A node laid out as nothing (white space between blocks) takes the bottom of the next that is.
    const bottom = (i: number) => {
      for (let j = i; j < Math.min(i + 16, shown.nodes.length); j++) {
        range.selectNodeContents(shown.nodes[j]!);
        const r = range.getBoundingClientRect();
        if (r.width > 0 || r.height > 0) return r.bottom;
      }
      return -Infinity;
    };
    // Text nodes are in document order, so their bottoms rise: the first below a line.
    const firstBelow = (y: number) => {
      let lo = 0;
      let hi = shown.nodes.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (bottom(mid) <= y) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    };
    const top = firstBelow(box.top);
    const end = firstBelow(box.bottom);
    const at = (i: number) => (i < shown.nodes.length ? shown.starts[i]! : shown.text.length);
    return [top < shown.nodes.length ? shown.starts[top]! : 0, at(end)];
  }

  /**
   * Brings the characters of `range` in the shown content into view: every
   * closed `details` around them opens, and the pane (and a block that
   * scrolls sideways, such as code) scrolls only when they are out of sight.
   */
  reveal(range: AbstractRange): void {
    const pane = this.pane;
    const start = range.startContainer;
    if (!pane || !this.shown?.contains(start)) return;
    for (let el = start.parentElement; el && el !== this.shown; el = el.parentElement) {
      if (el instanceof HTMLDetailsElement && !el.open) el.open = true;
    }
    const live = document.createRange();
    live.setStart(range.startContainer, range.startOffset);
    live.setEnd(range.endContainer, range.endOffset);
    const at = live.getBoundingClientRect();
    const box = pane.getBoundingClientRect();
    if (at.top < box.top || at.bottom > box.bottom) {
      // A third of the way down, where the eye looks first.
      pane.scrollTop += at.top - box.top - pane.clientHeight / 3;
    }
    for (let el = start.parentElement; el && el !== this.shown; el = el.parentElement) {
      if (el.scrollWidth <= el.clientWidth) continue;
      const r = live.getBoundingClientRect();
      const b = el.getBoundingClientRect();
      if (r.left < b.left || r.right > b.right) el.scrollLeft += r.left - b.left - b.width / 3;
      break;
    }
  }

  /** Whether `mark` shows anything in this engine. */
  canMark(): boolean {
    return highlights() !== null;
  }

  /**
   * Marks `ranges` under the highlight `name` (styled by `::highlight(name)`);
   * replaces its last marks. Of two marks over the same text, the one of
   * higher `priority` shows.
   */
  mark(name: string, ranges: readonly AbstractRange[], priority = 0): void {
    const h = highlights();
    if (!h) return;
    const highlight = h.make();
    highlight.priority = priority;
    for (const range of ranges) highlight.add(range);
    h.registry.set(name, highlight);
    this.marked.set(name, highlight);
  }

  /** Adds `ranges` to the marks of `name` (made as by `mark` when it has none). */
  markMore(name: string, ranges: readonly AbstractRange[]): void {
    const highlight = this.marked.get(name);
    if (!highlight) this.mark(name, ranges);
    else for (const range of ranges) highlight.add(range);
  }

  /** Removes the marks of `name`, or every mark. */
  clearMarks(name?: string): void {
    const h = highlights();
    for (const n of name === undefined ? [...this.marked.keys()] : [name]) {
      h?.registry.delete(n);
      this.marked.delete(n);
    }
  }
}
