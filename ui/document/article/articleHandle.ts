// The document pane as the rest of the page may use it, without reaching into
// its DOM: scrolling to a place, where the reader is, the whole text shown (to
// search) and marks over ranges of it, the headings and named places, and when
// what is in sight is all in. A long document is laid out only where the
// reader is (see ChunkView): the handle reaches any place of it through the
// document's model and lays out what it reaches into. The document view
// attaches what it shows; everything else asks the handle.
import type { EditorSurface } from "../editor/surface";
import { fragmentTarget } from "../links";
import { NAMED_PREFIX } from "../../render/allowRules";
import { ChunkedContent } from "./chunkedContent";
import { position, shownText, type ShownText } from "./shownText";

export type { ShownText } from "./shownText";

/** What the pane shows: the rendered article, the raw text, or the editor. */
export type ShownKind = "rendered" | "raw" | "editor";

/** A heading of the shown document: its level (1 to 6) and its outline id. */
export interface HeadingPlace {
  readonly level: number;
  readonly id: string;
}

const HEADINGS = "h1, h2, h3, h4, h5, h6";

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
  private content: ChunkedContent | null = null;
  private busy = false;
  private waiting: (() => void)[] = [];
  private marked = new Map<string, Highlight>();
  private readonly listeners = new Set<() => void>();
  private readonly leaveListeners = new Set<() => void>();
  private readonly scrollListeners = new Set<() => void>();
  private readonly onPaneScroll = () => {
    // Chunks coming into sight are laid out before anyone looks at them.
    this.content?.view.scrolled();
    for (const listener of this.scrollListeners) listener();
  };
  private readonly toggleListeners = new Set<() => void>();
  private readonly onPaneToggle = () => {
    for (const listener of this.toggleListeners) listener();
  };

  // --- For the document view -------------------------------------------------

  /**
   * `shown` (inside the scrolling `pane`) is what the pane now shows; null
   * for nothing. `model`: for the editor, the editor once it is there; for a
   * view laid out in chunks, the document's model.
   */
  attach(
    pane: HTMLElement | null,
    shown: HTMLElement | null,
    kind: ShownKind | null,
    model: EditorSurface | ChunkedContent | null = null,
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
    this.editorSurface =
      this.kind === "editor" && !(model instanceof ChunkedContent) ? model : null;
    this.content = shown && model instanceof ChunkedContent ? model : null;
    this.clearMarks();
  }

  /** The model of what is shown, where it is laid out in chunks. */
  chunked(): ChunkedContent | null {
    return this.content;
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

  /** Content on show changed in place (code coloured, a diagram drawn): its marks are made again. */
  changed(): void {
    for (const listener of this.toggleListeners) listener();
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

  /** Resolves once what is shown (what is in sight, for a view in chunks) is all in. */
  async settled(): Promise<void> {
    if (this.busy) await new Promise<void>((go) => this.waiting.push(go));
    await this.content?.view.idle();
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

  /**
   * Calls `listener` each time a `details` element of the shown content opens
   * or closes, or the content changed in place (see `changed`).
   */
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

  /** Sets the scroll offset and lays out what comes into sight at once, before the next paint. */
  private setScrollTop(pane: HTMLElement, top: number): void {
    pane.scrollTop = top;
    this.content?.view.scrolled();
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
    if (pane) this.setScrollTop(pane, pane.scrollTop + delta);
  }

  /** Scrolls to the end of what is shown. */
  scrollToEnd(): void {
    const pane = this.scroller();
    if (!pane) return;
    this.setScrollTop(pane, pane.scrollHeight);
    // The last chunks laid out may be taller than their estimates.
    if (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1)
      this.setScrollTop(pane, pane.scrollHeight);
  }

  /** The height of the part of what is shown that is in sight; 0 while nothing is. */
  viewHeight(): number {
    return this.kind ? (this.scroller()?.clientHeight ?? 0) : 0;
  }

  /** The height of one line of the shown text, in pixels. */
  lineHeight(): number {
    const shown = this.shown;
    if (!shown) return 0;
    const style = getComputedStyle(shown.querySelector("p, li, pre, .text-chunk") ?? shown);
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

  /** The element a fragment names in the shown content, its chunk laid out first; null for none. */
  private named(fragment: string): Element | null {
    if (!this.shown || this.kind === "editor") return null;
    const content = this.content;
    if (!content) return fragmentTarget(this.shown, fragment);
    const chunk = content.chunkNamed(fragment);
    const el = chunk < 0 ? null : content.view.show(chunk);
    return (el && fragmentTarget(el, fragment)) ?? fragmentTarget(this.shown, fragment);
  }

  /**
   * Takes the reader to the place a fragment ("#install", "#user-content-install")
   * names in the shown content: its element at the top of the pane, just
   * below the toolbar, and keyboard focus on it. False when nothing has that name.
   */
  goTo(fragment: string): boolean {
    const target = this.named(fragment);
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
      this.setScrollTop(pane, target);
      return;
    }
    if (!this.shown?.contains(target)) return;
    const paneTop = pane.getBoundingClientRect().top;
    const before = target.getBoundingClientRect().top;
    this.setScrollTop(pane, pane.scrollTop + before - paneTop);
    // Chunks laid out above it as it came into sight may have moved it (where it moves at all).
    const after = target.getBoundingClientRect().top;
    if (after !== before && Math.abs(after - paneTop) >= 1)
      this.setScrollTop(pane, pane.scrollTop + after - paneTop);
  }

  /** The headings of the rendered article, in order; none for other views. */
  headings(): readonly HeadingPlace[] {
    if (this.kind !== "rendered" || !this.shown) return [];
    if (this.content) return this.content.headings;
    return [...this.shown.querySelectorAll<HTMLElement>(HEADINGS)].map((h) => ({
      level: Number(h.localName.slice(1)),
      id: h.id.startsWith(NAMED_PREFIX) ? h.id.slice(NAMED_PREFIX.length) : h.id,
    }));
  }

  /** The element of heading `index` of `headings()`, its chunk laid out first; null for none. */
  headingElement(index: number): HTMLElement | null {
    if (this.kind !== "rendered" || !this.shown) return null;
    const content = this.content;
    if (!content) return this.shown.querySelectorAll<HTMLElement>(HEADINGS)[index] ?? null;
    const entry = content.headings[index];
    const chunk = entry ? content.view.show(entry.chunk) : null;
    if (!entry || !chunk) return null;
    // The chunk's headings, in order: this one is the how-manieth of its chunk.
    let nth = 0;
    for (let i = index - 1; i >= 0 && content.headings[i]!.chunk === entry.chunk; i--) nth++;
    return chunk.querySelectorAll<HTMLElement>(HEADINGS)[nth] ?? null;
  }

  /**
   * Where heading `index` is: its top's distance below the top of what
   * scrolls (as topOf), for a heading not laid out that of its chunk; null for none.
   */
  headingTop(index: number): number | null {
    const content = this.content;
    const entry = content?.headings[index];
    if (content && entry && !content.view.isFilled(entry.chunk)) {
      const chunk = content.view.element(entry.chunk);
      return chunk ? this.topOf(chunk) : null;
    }
    const el = this.headingElement(index);
    return el ? this.topOf(el) : null;
  }

  /**
   * The index in `headings()` of the heading of the rendered article at the
   * top of the pane: the last one whose top is at or above the pane's top (a
   * little below it counts); above the first, that one while it is in sight
   * (the start of the document); else null.
   */
  headingAtTop(slack = 8): number | null {
    if (this.kind !== "rendered" || !this.pane || !this.shown) return null;
    const count = this.headings().length;
    if (count === 0) return null;
    const box = this.pane.getBoundingClientRect();
    const line = box.top + slack;
    // Headings are in document order, so their tops rise: the last above the line.
    const top = (i: number) => (this.headingTop(i) ?? Infinity) + box.top;
    let lo = 0;
    let hi = count;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (top(mid) <= line) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) return lo - 1;
    return top(0) < box.bottom ? 0 : null;
  }

  /** The element of the shown content with this id, its chunk laid out first; or null. */
  byId(id: string): HTMLElement | null {
    if (!this.shown || id === "") return null;
    const content = this.content;
    if (content) {
      const chunk = content.chunkNamed(id);
      if (chunk >= 0) content.view.show(chunk);
    }
    for (const el of this.shown.querySelectorAll<HTMLElement>("[id]")) if (el.id === id) return el;
    return null;
  }

  /**
   * Selects everything shown and nothing else (not the window around it): the
   * editor's text, or the article's or raw view's content, laid out or not
   * (a copy takes what is not from the document's model: see copyText).
   * False when nothing is shown.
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
   * The whole text of the rendered article or the raw view, laid out or not
   * (for the article, with line feeds where the texts of two blocks meet, as
   * shownText reads them); empty for the editor and for nothing.
   */
  searchText(): string {
    if (!this.shown || this.kind === "editor") return "";
    return this.content?.text ?? shownText(this.shown, this.kind === "rendered").text;
  }

  /** The DOM text of unchunked content, as searchText reads it. */
  private flat(): ShownText | null {
    if (!this.shown || this.kind === "editor" || this.content) return null;
    return shownText(this.shown, this.kind === "rendered");
  }

  /**
   * A static range over the characters [from, to) of `searchText()`, laying
   * out the chunks it lies in (unless `layOut` is false: then null where
   * they are not laid out); null where it cannot be made.
   */
  rangeAt(from: number, to: number, layOut = true): StaticRange | null {
    const content = this.content;
    if (content) {
      const laidOut = (at: number, end: boolean) => content.view.isFilled(content.chunkAt(at, end));
      if (!layOut && !(laidOut(from, false) && laidOut(to, true))) return null;
      return content.rangeAt(from, to);
    }
    const shown = this.flat();
    if (!shown || shown.nodes.length === 0) return null;
    const [startContainer, startOffset] = position(shown, from, false);
    const [endContainer, endOffset] = position(shown, to, true);
    return new StaticRange({ startContainer, startOffset, endContainer, endOffset });
  }

  /** The offset in `searchText()` of a place in the laid-out content; null elsewhere. */
  offsetOf(node: Node, offset: number): number | null {
    return this.content?.offsetOf(node, offset) ?? null;
  }

  /** Lays out every chunk of what is shown (to print it); resolves once all are in. */
  async layOutAll(): Promise<void> {
    await this.content?.view.fillAll();
    await this.settled();
  }

  /** After `layOutAll`: chunks out of sight may let their content go again. */
  letGo(): void {
    const view = this.content?.view;
    if (!view) return;
    view.unpin("all");
    view.scrolled();
  }

  /**
   * The character offset in `searchText()` of the first text at or below
   * the pane's top edge: where a reader is. 0 when nothing is shown or
   * nothing is below.
   */
  offsetAtTop(): number {
    return this.offsetsInSight()[0];
  }

  /**
   * Where the text in sight begins and ends in `searchText()`: the offsets
   * of the first text node reaching below the pane's top edge and of the
   * first reaching below its bottom edge (the text's length when none does).
   */
  offsetsInSight(): [number, number] {
    const pane = this.scroller();
    if (!pane || !this.shown || this.kind === "editor") return [0, 0];
    const box = pane.getBoundingClientRect();
    const content = this.content;
    if (!content) {
      const shown = this.flat()!;
      if (shown.nodes.length === 0) return [0, 0];
      const top = firstBelow(shown, box.top);
      const bottom = firstBelow(shown, box.bottom);
      return [top < 0 ? 0 : top, bottom < 0 ? shown.text.length : bottom];
    }
    const { view, map } = content;
    // The chunk at an edge, then the text in it.
    const at = (y: number): number => {
      let lo = 0;
      let hi = view.count;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (view.element(mid)!.getBoundingClientRect().bottom <= y) lo = mid + 1;
        else hi = mid;
      }
      if (lo >= view.count) return map.text.length;
      const shown = content.shown(lo);
      if (!shown || shown.nodes.length === 0) return map.starts[lo]!;
      const within = firstBelow(shown, y);
      if (within < 0) return map.starts[lo + 1] ?? map.text.length;
      const k = nodeAt(shown, within);
      return content.offsetOf(shown.nodes[k]!, within - shown.starts[k]!) ?? map.starts[lo]!;
    };
    return [at(box.top), at(box.bottom)];
  }

  /**
   * Brings the characters of `range` in the shown content into view: every
   * closed `details` around them opens, and the pane (and a block that
   * scrolls sideways, such as code) scrolls only when they are out of sight.
   */
  reveal(range: AbstractRange): void {
    const pane = this.scroller();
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
      this.setScrollTop(pane, pane.scrollTop + at.top - box.top - pane.clientHeight / 3);
      // Chunks laid out above it as it came into sight may have moved it.
      const moved = live.getBoundingClientRect();
      const wanted = box.top + pane.clientHeight / 3;
      if (moved.top !== at.top && Math.abs(moved.top - wanted) >= 1)
        this.setScrollTop(pane, pane.scrollTop + moved.top - wanted);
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

/** The index of the node of `shown` that holds offset `at` (the last before it, between nodes). */
function nodeAt(shown: ShownText, at: number): number {
  let lo = 0;
  let hi = shown.starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (shown.starts[mid]! <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The offset in `shown` of the first of its text nodes whose laid-out bottom is below `y`; -1 for none. */
function firstBelow(shown: ShownText, y: number): number {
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
  let lo = 0;
  let hi = shown.nodes.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (bottom(mid) <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo < shown.nodes.length ? shown.starts[lo]! : -1;
}
