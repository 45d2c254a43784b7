// The document pane as the rest of the page may use it, without reaching into
// its DOM: scrolling to a place, where the reader is, the text shown (to
// search) and marks over ranges of it, and when a large document is all in.
// The document view attaches what it shows; everything else asks the handle.

/** What the pane shows: the rendered article, the raw text, or the editor. */
export type ShownKind = "rendered" | "raw" | "editor";

/** The text of the shown content, and where each of its text nodes starts in it. */
export interface ShownText {
  readonly text: string;
  readonly nodes: readonly Text[];
  readonly starts: readonly number[];
}

const HEADINGS = "h1, h2, h3, h4, h5, h6";

/** The custom highlights registry, where the engine has one. */
interface HighlightRegistry {
  set(name: string, highlight: unknown): void;
  delete(name: string): void;
}
function highlights(): { registry: HighlightRegistry; make: (ranges: Range[]) => unknown } | null {
  const css = globalThis.CSS as { highlights?: HighlightRegistry } | undefined;
  const Make = (globalThis as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!css?.highlights || !Make) return null;
  return { registry: css.highlights, make: (ranges) => new Make(...ranges) };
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
  private busy = false;
  private waiting: (() => void)[] = [];
  private marked = new Set<string>();
  private readonly listeners = new Set<() => void>();

  // --- For the document view -------------------------------------------------

  /** `shown` (inside the scrolling `pane`) is what the pane now shows; null for nothing. */
  attach(pane: HTMLElement | null, shown: HTMLElement | null, kind: ShownKind | null): void {
    this.pane = pane;
    this.shown = shown;
    this.kind = shown ? kind : null;
    this.clearMarks();
  }

  /** Content is going in a piece at a time. */
  inserting(): void {
    this.busy = true;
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

  /** The pane's scroll offset. */
  scrollTop(): number {
    return this.pane?.scrollTop ?? 0;
  }

  /** Scrolls the pane to an offset, or so that an element of the shown content is at its top. */
  scrollTo(target: Element | number): void {
    const pane = this.pane;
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
   * whose top is at or above the pane's top (a little below it counts), else null.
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
    return lo > 0 ? all[lo - 1]! : null;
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
    if (shown instanceof HTMLTextAreaElement) {
      shown.focus();
      shown.select();
      return true;
    }
    const selection = shown.ownerDocument.getSelection();
    if (!selection) return false;
    const range = shown.ownerDocument.createRange();
    range.selectNodeContents(shown);
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }

  /** The editor, while it is what the pane shows (its text is its value, not nodes). */
  editor(): HTMLTextAreaElement | null {
    return this.kind === "editor" && this.shown instanceof HTMLTextAreaElement ? this.shown : null;
  }

  /** The text of the rendered article or the raw view, node by node; empty for the editor. */
  text(): ShownText {
    const nodes: Text[] = [];
    const starts: number[] = [];
    let text = "";
    if (this.shown && this.kind !== "editor") {
      const walker = document.createTreeWalker(this.shown, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const node = n as Text;
        starts.push(text.length);
        nodes.push(node);
        text += node.data;
      }
    }
    return { text, nodes, starts };
  }

  /** A DOM range over the characters [from, to) of `shown`. */
  static range(shown: ShownText, from: number, to: number): Range {
    const at = (offset: number, end: boolean): [Text, number] => {
      // The node holding `offset`; at a boundary, the end of the earlier node for an end.
      let lo = 0;
      let hi = shown.starts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        const s = shown.starts[mid]!;
        if (s < offset || (!end && s === offset)) lo = mid;
        else hi = mid - 1;
      }
      return [shown.nodes[lo]!, offset - shown.starts[lo]!];
    };
    const range = document.createRange();
    const [startNode, startOffset] = at(from, false);
    const [endNode, endOffset] = at(to, true);
    range.setStart(startNode, startOffset);
    range.setEnd(endNode, endOffset);
    return range;
  }

  /** Whether `mark` shows anything in this engine. */
  canMark(): boolean {
    return highlights() !== null;
  }

  /** Marks `ranges` under the highlight `name` (styled by `::highlight(name)`); replaces its last marks. */
  mark(name: string, ranges: Range[]): void {
    const h = highlights();
    if (!h) return;
    h.registry.set(name, h.make(ranges));
    this.marked.add(name);
  }

  /** Removes the marks of `name`, or every mark. */
  clearMarks(name?: string): void {
    const h = highlights();
    for (const n of name === undefined ? [...this.marked] : [name]) {
      h?.registry.delete(n);
      this.marked.delete(n);
    }
  }
}
