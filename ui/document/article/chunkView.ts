// A long document laid out only where the reader is. Its content is a run of
// chunks, one element each; a chunk near the pane's sight holds its content,
// every other one is an empty box of the height it had when last laid out,
// else of its estimate, so the scroll bar is as long as the whole and any
// place can be scrolled to. As the reader scrolls, chunks coming into sight
// are filled and those far out of it let their content go again; wherever a
// height changes, the text at the top of the pane stays where it is.
//
// Measured in this engine against chunks that keep their content with
// `content-visibility: auto`: those still parse, sanitize and style the whole
// document (seconds and a gigabyte for 10 MB), where this lays out a screen.

/** What fills a view's chunks. */
export interface ChunkSource {
  readonly count: number;
  /**
   * Puts chunk `i`'s content into the empty `el` and calls `done` once all
   * of it is in (at once, or later for a chunk too large for one go).
   * Answers a function that stops a fill still under way.
   */
  fill(i: number, el: HTMLElement, done: () => void): () => void;
  /** Chunk `i`'s content is about to go from `el`. */
  release?(i: number, el: HTMLElement): void;
  /** Each chunk's estimated height in pixels, for `root` as it is laid out now. */
  estimates(root: HTMLElement): number[];
  /**
   * What tells chunk `i` from others (what it holds): a chunk of new content
   * with the key of one laid out before takes the height that one had.
   */
  key?(i: number): string;
}

export interface ChunkViewOptions {
  /** The class of each chunk's element. */
  readonly chunkClass: string;
  /** How far beyond the pane's edges chunks are filled, in heights of the pane. */
  readonly ahead?: number;
  /** Chunks further than this from the pane's edges let their content go, in heights of the pane. */
  readonly keep?: number;
  /**
   * The tallest the boxes of chunks never laid out may be together, in
   * pixels: the engine lays a box out no taller than about 33 million, so a
   * longer estimate is scaled down to this.
   */
  readonly tallest?: number;
  /** Heights the chunks of earlier content of the same document had (see ChunkView.known). */
  readonly known?: KnownHeights;
}

/**
 * The heights of a view's chunks, to start new content of the same document
 * with: by key where a chunk was laid out, and every chunk's by its place.
 */
export interface KnownHeights {
  readonly keys: ReadonlyMap<string, number>;
  readonly heights: readonly number[];
  /** Where the reader was: in which chunk, and how far below its top. */
  readonly at: { readonly chunk: number; readonly offset: number } | null;
}

/**
 * Where the reader is: in which chunk, and how far into it (a share of it,
 * for a box); or, for new content of what was shown, the pane's offset itself.
 */
type Anchor =
  | {
      readonly chunk: number;
      readonly offset: number;
      readonly share: number | null;
      /** The pane was scrolled to its end. */
      readonly end: boolean;
    }
  | { readonly pixel: number };

/**
 * Gives a box its height, through its style object (the page's policy keeps
 * style attributes from applying). An element once styled so keeps an empty
 * `style` attribute for good: a chunk takes a fresh element when it is
 * filled (see `renew`).
 */
function boxHeight(el: HTMLElement, height: number): void {
  el.style.height = `${Math.max(1, Math.round(height))}px`;
}

const EMPTY = 0;
const FILLING = 1;
const FILLED = 2;

/** The most chunks one look at the pane fills (a pane in sight of more is very tall). */
const MOST_FILLS = 64;

/** A calibration of all estimates from the first screen is trusted within these bounds. */
const CALIBRATION = [0.5, 2] as const;

/**
 * One per shown document. Page thread only. `root` holds the chunks and
 * scrolls inside `scroller` (itself, for a raw view that scrolls itself).
 */
export class ChunkView {
  private readonly els: HTMLElement[] = [];
  private readonly index = new WeakMap<Element, number>();
  private readonly state: Uint8Array;
  private readonly stops: ((() => void) | null)[];
  /** Estimated heights, at the width of the last estimate. */
  private estimate: Float64Array;
  /** Measured height over estimate, where a chunk was laid out (1 where it never was). */
  private readonly ratio: Float64Array;
  /** The height each chunk had when last laid out (0 where it never was). */
  private readonly measured: Float64Array;
  private scale = 1;
  private width = -1;
  /** The offset of the root's top edge as its chunks' `offsetTop` counts (see `sight`). */
  private origin = 0;
  private anchor: Anchor | null = null;
  private readonly pins = new Set<number>();
  private readonly filledListeners = new Set<(i: number) => void>();
  private readonly idleWaiters: (() => void)[] = [];
  private readonly resize: ResizeObserver | null;
  private readonly ahead: number;
  private readonly keep: number;
  private readonly tallest: number;
  private updating = false;
  private frame = 0;
  private disposed = false;

  constructor(
    private readonly root: HTMLElement,
    private readonly scroller: HTMLElement,
    private readonly source: ChunkSource,
    private readonly options: ChunkViewOptions,
  ) {
    const n = source.count;
    this.state = new Uint8Array(n);
    this.stops = new Array<(() => void) | null>(n).fill(null);
    this.estimate = new Float64Array(n);
    this.ratio = new Float64Array(n).fill(1);
    this.measured = new Float64Array(n);
    this.ahead = options.ahead ?? 1;
    this.keep = options.keep ?? 4;
    this.tallest = options.tallest ?? 16_000_000;
    this.resize =
      typeof ResizeObserver === "function" ? new ResizeObserver(() => this.resized()) : null;
  }

  /** How many chunks. */
  get count(): number {
    return this.els.length;
  }

  /**
   * Puts a box for every chunk into the (empty) root and fills those in
   * sight at the pane's scroll offset now; the estimates of the rest are
   * scaled by what the chunks laid out measure against theirs.
   */
  start(): void {
    const doc = this.root.ownerDocument;
    // Estimated while the root still lays out what it held, at the same width.
    this.estimateAll();
    const known = this.options.known;
    if (known) {
      // A chunk as it was keeps its height; where the chunks are as many as
      // before, any other keeps the height its place had.
      const placed = known.heights.length === this.source.count;
      for (let i = 0; i < this.source.count; i++) {
        const height =
          (this.source.key && known.keys.get(this.source.key(i))) ??
          (placed ? known.heights[i] : undefined);
        if (height !== undefined && height > 0 && this.estimate[i]! > 0) {
          this.ratio[i] = height / (this.estimate[i]! * this.scale);
          this.measured[i] = height;
        }
      }
    }
    const fragment = doc.createDocumentFragment();
    for (let i = 0; i < this.source.count; i++) {
      const el = doc.createElement("div");
      el.className = this.options.chunkClass;
      this.index.set(el, i);
      this.els.push(el);
      fragment.append(el);
    }
    this.sizeBoxes();
    // New content of what was shown keeps the pane's offset (a document read
    // again): a spacer as tall as the old content holds it while the chunks
    // there are filled.
    const spacer = doc.createElement("div");
    spacer.style.height = `${this.scroller.scrollHeight}px`;
    spacer.setAttribute("aria-hidden", "true");
    fragment.append(spacer);
    this.root.replaceChildren(fragment);
    this.update(true);
    const anchor = this.anchorNow(true);
    spacer.remove();
    // The reader stays in the chunk they were in, as far below its top.
    const at = known?.at;
    if (at && at.chunk < this.els.length && this.state[at.chunk] !== EMPTY)
      this.restore({ chunk: at.chunk, offset: at.offset, share: null, end: false });
    else this.restore(anchor);
    this.calibrate();
    this.anchor = this.anchorNow();
    this.resize?.observe(this.root);
  }

  /** The heights of the chunks now, for new content of the same document (see KnownHeights). */
  known(): KnownHeights {
    const keys = new Map<string, number>();
    const key = this.source.key?.bind(this.source);
    const heights: number[] = [];
    for (let i = 0; i < this.els.length; i++) {
      if (this.state[i] === FILLED) this.measure(i);
      if (key && this.measured[i]! > 0) keys.set(key(i), this.measured[i]!);
      heights.push(this.extent(i));
    }
    const anchor = this.anchorNow();
    const at =
      anchor && "chunk" in anchor && anchor.share === null && !anchor.end
        ? { chunk: anchor.chunk, offset: anchor.offset }
        : null;
    return { keys, heights, at };
  }

  /** Lets go of every chunk and stops listening; the root is left as it is. */
  dispose(): void {
    this.disposed = true;
    this.resize?.disconnect();
    if (this.frame) cancelAnimationFrame(this.frame);
    for (let i = 0; i < this.els.length; i++) this.stops[i]?.();
    for (const go of this.idleWaiters.splice(0)) go();
  }

  /** The chunk whose element holds `node` (or is it), or -1. */
  chunkOf(node: Node | null): number {
    for (let n: Node | null = node; n && n !== this.root; n = n.parentNode) {
      if (n.parentNode === this.root) return this.index.get(n as Element) ?? -1;
    }
    return -1;
  }

  /** The element of chunk `i`. */
  element(i: number): HTMLElement | null {
    return this.els[i] ?? null;
  }

  /** Whether chunk `i` holds all of its content. */
  isFilled(i: number): boolean {
    return this.state[i] === FILLED;
  }

  /** Whether chunk `i` holds its content, all of it or still coming in. */
  holds(i: number): boolean {
    return this.state[i] !== EMPTY;
  }

  /** Calls `listener` with each chunk once all its content is in; answers the unsubscribe. */
  onFilled(listener: (i: number) => void): () => void {
    this.filledListeners.add(listener);
    return () => this.filledListeners.delete(listener);
  }

  /** Resolves once no chunk is still filling (at once when none is). */
  idle(): Promise<void> {
    if (!this.state.includes(FILLING)) return Promise.resolve();
    return new Promise((go) => this.idleWaiters.push(go));
  }

  /** Keeps chunk `i` (for as long as it is pinned, its content does not go), or every chunk. */
  pin(i: number | "all"): void {
    if (i === "all") for (let c = 0; c < this.els.length; c++) this.pins.add(c);
    else this.pins.add(i);
  }

  unpin(i: number | "all"): void {
    if (i === "all") this.pins.clear();
    else this.pins.delete(i);
  }

  /** Fills chunk `i` now, keeping the reader's place; answers its element. */
  show(i: number): HTMLElement | null {
    if (i < 0 || i >= this.els.length) return null;
    if (this.state[i] === EMPTY) {
      const anchor = this.anchorNow();
      this.fill(i);
      this.restore(anchor);
      this.anchor = this.anchorNow();
    }
    return this.els[i]!;
  }

  /**
   * Fills every chunk, one after the other in tasks of their own (a page
   * that prints needs all of it), and keeps them; resolves once all are in.
   */
  async fillAll(): Promise<void> {
    this.pin("all");
    for (let i = 0; i < this.els.length && !this.disposed; i++) {
      if (this.state[i] === EMPTY) {
        const anchor = this.anchorNow();
        this.fill(i);
        this.restore(anchor);
      }
      if (i % 16 === 15) await new Promise((go) => setTimeout(go, 0));
    }
    await this.idle();
  }

  /** After the pane scrolled: fills what comes into sight, lets go of what is far from it. */
  scrolled(): void {
    if (this.updating) return;
    this.update();
  }

  /**
   * The pane's sight in the root's own coordinates (from its top edge, which
   * chunks filled or let go of never move), and where the root's top is in
   * the pane's content.
   */
  private sight(): { top: number; bottom: number; base: number } {
    const first = this.els[0];
    if (!first) return { top: 0, bottom: 0, base: 0 };
    const rootTop = this.root.getBoundingClientRect().top;
    this.origin = first.offsetTop - (first.getBoundingClientRect().top - rootTop);
    const base = rootTop - this.scroller.getBoundingClientRect().top + this.scroller.scrollTop;
    const top = this.scroller.scrollTop - base;
    return { top, bottom: top + this.scroller.clientHeight, base };
  }

  /** The top of chunk `i` in the root's own coordinates (as of the last `sight`). */
  private top(i: number): number {
    return this.els[i]!.offsetTop - this.origin;
  }

  /** The height chunk `i` takes, up to the next chunk's top. */
  private extent(i: number): number {
    const el = this.els[i]!;
    const next = this.els[i + 1];
    return next ? next.offsetTop - el.offsetTop : el.offsetHeight;
  }

  /** The last chunk whose top is at or above `y`. */
  private chunkAt(y: number): number {
    let lo = 0;
    let hi = this.els.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.top(mid) <= y) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  /** Where the reader is now; `byPixel`: the pane's offset, whatever is there. */
  private anchorNow(byPixel = false): Anchor | null {
    if (this.els.length === 0) return null;
    if (byPixel) return { pixel: this.scroller.scrollTop };
    const s = this.scroller;
    const { top } = this.sight();
    const chunk = this.chunkAt(top);
    const within = top - this.top(chunk);
    const height = this.extent(chunk);
    return {
      chunk,
      offset: within,
      share: this.state[chunk] === EMPTY && height > 0 ? within / height : null,
      end:
        s.scrollTop > 0 &&
        s.scrollHeight > s.clientHeight &&
        s.scrollTop + s.clientHeight >= s.scrollHeight - 1,
    };
  }

  /** Scrolls so that the reader is where `anchor` says again. */
  private restore(anchor: Anchor | null): void {
    if (!anchor) return;
    const s = this.scroller;
    if ("pixel" in anchor) {
      if (s.scrollTop !== anchor.pixel) s.scrollTop = anchor.pixel;
      return;
    }
    if (anchor.end) {
      s.scrollTop = s.scrollHeight;
      return;
    }
    const offset =
      anchor.share !== null && this.state[anchor.chunk] !== EMPTY
        ? anchor.share * this.extent(anchor.chunk)
        : anchor.offset;
    const want = Math.round(this.sight().base + this.top(anchor.chunk) + offset);
    if (Math.abs(s.scrollTop - want) >= 1) s.scrollTop = want;
  }

  /** Puts a fresh element in chunk `i`'s place (see boxHeight); answers it. */
  private renew(i: number): HTMLElement {
    const old = this.els[i]!;
    const el = old.ownerDocument.createElement("div");
    el.className = this.options.chunkClass;
    this.index.set(el, i);
    this.els[i] = el;
    old.replaceWith(el);
    return el;
  }

  private fill(i: number): void {
    const el = this.renew(i);
    this.state[i] = FILLING;
    let sync = true;
    const done = () => {
      if (this.state[i] !== FILLING) return;
      this.state[i] = FILLED;
      this.stops[i] = null;
      for (const listener of this.filledListeners) listener(i);
      if (!sync) this.measure(i);
      if (!this.state.includes(FILLING)) for (const go of this.idleWaiters.splice(0)) go();
    };
    this.stops[i] = this.source.fill(i, el, done);
    sync = false;
    this.resize?.observe(el);
  }

  private release(i: number): void {
    const old = this.els[i]!;
    const height = this.extent(i);
    this.measure(i);
    this.stops[i]?.();
    this.stops[i] = null;
    this.source.release?.(i, old);
    this.resize?.unobserve(old);
    this.state[i] = EMPTY;
    boxHeight(this.renew(i), height);
  }

  /** Notes what chunk `i` measures against its estimate, for its box once it lets go. */
  private measure(i: number): void {
    const height = this.extent(i);
    this.measured[i] = height;
    const estimate = this.estimate[i]! * this.scale;
    if (estimate > 0) this.ratio[i] = height / estimate;
  }

  /** Estimates every chunk at the root's width now; the boxes take the new heights. */
  private estimateAll(): void {
    this.width = this.root.clientWidth;
    this.estimate = Float64Array.from(this.source.estimates(this.root));
    let total = 0;
    for (let i = 0; i < this.estimate.length; i++) total += this.estimate[i]! * this.ratio[i]!;
    this.scale = total > this.tallest ? this.tallest / total : 1;
    if (this.els.length > 0) this.sizeBoxes();
  }

  private sizeBoxes(): void {
    for (let i = 0; i < this.els.length; i++) {
      if (this.state[i] !== EMPTY) continue;
      boxHeight(this.els[i]!, this.estimate[i]! * this.ratio[i]! * this.scale);
    }
  }

  /**
   * Scales the estimates of chunks never laid out by what the ones laid out
   * measure against theirs (the first screen's: before the first paint, so
   * the scroll bar's length is settled with it).
   */
  private calibrate(): void {
    let measured = 0;
    let estimated = 0;
    for (let i = 0; i < this.els.length; i++) {
      // Chunks of known height tell nothing about the estimates.
      if (this.state[i] === EMPTY || this.measured[i]! > 0) continue;
      measured += this.extent(i);
      estimated += this.estimate[i]!;
    }
    if (measured <= 0 || estimated <= 0) return;
    const factor = Math.min(CALIBRATION[1], Math.max(CALIBRATION[0], measured / estimated));
    const anchor = this.anchorNow();
    for (let i = 0; i < this.estimate.length; i++) {
      if (this.measured[i]! > 0) continue;
      this.estimate[i]! *= factor;
    }
    this.sizeBoxes();
    this.restore(anchor);
    this.anchor = this.anchorNow();
  }

  /** The chunks kept whatever their distance: pinned, or holding the selection or the focus. */
  private held(): Set<number> {
    const held = new Set(this.pins);
    const active = this.root.ownerDocument.activeElement;
    if (active && this.root.contains(active)) held.add(this.chunkOf(active));
    const selection = this.root.ownerDocument.getSelection();
    if (selection && selection.rangeCount > 0 && !selection.isCollapsed) {
      const range = selection.getRangeAt(0);
      const from = this.chunkOf(range.startContainer);
      const to = this.chunkOf(range.endContainer);
      const lo = from < 0 ? 0 : from;
      const hi = to < 0 ? this.els.length - 1 : to;
      if (from >= 0 || to >= 0 || range.intersectsNode(this.root)) {
        for (let i = lo; i <= hi; i++) if (this.state[i] !== EMPTY) held.add(i);
      }
    }
    return held;
  }

  private update(byPixel = false): void {
    if (this.disposed || this.els.length === 0) return;
    this.updating = true;
    try {
      const anchor = this.anchorNow(byPixel);
      const height = this.scroller.clientHeight;
      // Filling changes heights, and with them what is in sight: one chunk at
      // a time, from the top, looking again after each.
      for (let round = 0; round < MOST_FILLS; round++) {
        const { top, bottom } = this.sight();
        const from = this.chunkAt(top - this.ahead * height);
        const to = this.chunkAt(bottom + this.ahead * height);
        let next = -1;
        for (let i = from; i <= to && next < 0; i++) if (this.state[i] === EMPTY) next = i;
        if (next < 0) break;
        this.fill(next);
        this.restore(anchor);
      }
      const { top, bottom } = this.sight();
      const from = this.chunkAt(top - this.keep * height);
      const to = this.chunkAt(bottom + this.keep * height);
      const held = this.held();
      for (let i = 0; i < this.els.length; i++) {
        if (this.state[i] === EMPTY || (i >= from && i <= to) || held.has(i)) continue;
        this.release(i);
      }
      this.restore(anchor);
      this.anchor = this.anchorNow();
    } finally {
      this.updating = false;
    }
  }

  /** Heights changed (an image loaded, the window's width, a chunk filled): the reader stays put. */
  private resized(): void {
    if (this.disposed) return;
    const anchor = this.anchor;
    if (this.root.clientWidth !== this.width) this.estimateAll();
    for (let i = 0; i < this.els.length; i++) if (this.state[i] === FILLED) this.measure(i);
    this.restore(anchor);
    this.anchor = this.anchorNow();
    if (this.frame === 0) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.update();
      });
    }
  }
}
