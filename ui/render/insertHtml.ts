// Puts rendered HTML into the document article without freezing the page: a
// large document is parsed once off-screen and its nodes are moved in, in
// order, a time-boxed slice per task, so the page lays it out a slice at a
// time and stays responsive in between. A node too large for one slice goes
// in by parts (a list an item at a time, a table a batch of rows at a time,
// long text a block of lines at a time), or, where it has no parts that could
// be laid out within the budget, as plain text (see layoutBudget).
import { BUDGET, planOf, plainText, textHolder, type Budget } from "./layoutBudget";
import { carryLastRow } from "./rowSeams";
import { viewPreparer } from "./prepare";
import { parsePieces } from "./trustedPieces";
import { CHUNK, CHUNKED_FROM, LONGEST, chunkBlock, textChunks } from "./textChunks";

/** Below this size the HTML goes in at once. */
export const PROGRESSIVE_FROM = 256 * 1024;

export interface Scheduler {
  /** Runs `fn` as a later task; answers a handle for `cancel`. */
  next(fn: () => void): unknown;
  cancel(handle: unknown): void;
}

/** Work per slice, layout included; the page handles input and paints between slices. */
export const SLICE_MS = 24;

/**
 * Nodes moved between two layouts, at first. Each layout of a long article has
 * a cost of its own besides the new nodes, which grows with what is already
 * there, so a batch grows with the article too: a quarter of the nodes already
 * in (GROWTH), up to MAX_BATCH, which bounds the layout of one batch. The
 * number of layouts then grows with the logarithm of the article's length up to
 * the cap, instead of with its length.
 */
const BATCH = 256;
const GROWTH = 0.25;
const MAX_BATCH = 4096;

/** Each slice as a task of its own, after whatever else the page has to do. */
export const tasks: Scheduler = {
  next: (fn) => setTimeout(fn, 0),
  cancel: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** How long text goes in; the defaults are the constants above and in textChunks. */
export interface TextOptions {
  /** The element that carries aria-busy while the text goes in; the target by default. */
  readonly busy?: HTMLElement;
  /** Called once the last piece is in (at once when everything went in at once). */
  readonly onDone?: () => void;
  readonly scheduler?: Scheduler;
  readonly sliceMs?: number;
  readonly chunkedFrom?: number;
  readonly chunk?: number;
  /** The longest piece of text; a longer line is cut (see textChunks). */
  readonly longest?: number;
  /**
   * Told after each slice how much is in, from 0 to 1 (1 when all is in);
   * only while the content goes in by slices.
   */
  readonly onProgress?: (share: number) => void;
}

/** How HTML goes in: as text, plus the threshold, the batches of nodes and the sanitizer. */
export interface HtmlOptions extends TextOptions {
  /**
   * Prepares every descendant of a container in place, batch after batch in
   * document order: sanitized, headings given ids (see prepare.ts) by default.
   * `trusted` tells the children that are the renderer's own markup.
   */
  readonly sanitize?: (container: HTMLElement, trusted?: (node: Node) => boolean) => void;
  /** The HTML's trust mark (see trustedPieces): only what lies outside the trusted runs is sanitized. */
  readonly mark?: string;
  readonly from?: number;
  readonly batch?: number;
  readonly growth?: number;
  readonly maxBatch?: number;
  /** What a node may cost before it goes in by parts or as plain text (see layoutBudget). */
  readonly budget?: Budget;
  /** Told once when a part too large to lay out is shown as plain text instead. */
  readonly onPlain?: () => void;
}

/** How `inSlices` paces its work. */
export interface Slicing {
  readonly scheduler: Scheduler;
  /**
   * How long a slice works, told how long the page took since the last slice
   * ended (null before the first).
   */
  readonly budget: (pageMs: number | null) => number;
  /** Called after each slice that leaves work for another. */
  readonly afterSlice?: () => void;
  readonly onDone: () => void;
}

/**
 * Time-boxed work: `work` runs at least once, then again until `pending` is
 * false or the slice's budget is spent; the rest goes on in a later task.
 * Answers a function that stops what is left.
 */
export function inSlices(
  work: () => void,
  pending: () => boolean,
  { scheduler, budget, afterSlice, onDone }: Slicing,
): () => void {
  let handle: unknown = null;
  let lastEnd: number | null = null;
  const step = () => {
    const start = performance.now();
    const ms = budget(lastEnd === null ? null : start - lastEnd);
    do {
      work();
    } while (pending() && performance.now() - start < ms);
    lastEnd = performance.now();
    if (pending()) {
      handle = scheduler.next(step);
      afterSlice?.();
    } else {
      handle = null;
      onDone();
    }
  };
  step();
  return () => {
    if (handle !== null) scheduler.cancel(handle);
    handle = null;
  };
}

/**
 * Time-boxed work with a layout after each run of `work`, until `pending` is
 * false; `target` carries aria-busy meanwhile, and `onProgress` hears
 * `share()` after each slice.
 */
function progressively(
  target: HTMLElement,
  work: () => void,
  pending: () => boolean,
  scheduler: Scheduler,
  sliceMs: number,
  share: () => number,
  onDone: () => void,
  onProgress?: (share: number) => void,
): () => void {
  target.setAttribute("aria-busy", "true");
  const laidOut = () => {
    work();
    // Lay the new nodes out now, so that the slice's budget covers their layout too.
    void target.offsetHeight;
  };
  return inSlices(laidOut, pending, {
    scheduler,
    budget: () => sliceMs,
    afterSlice: () => onProgress?.(share()),
    onDone: () => {
      target.removeAttribute("aria-busy");
      onProgress?.(1);
      onDone();
    },
  });
}

/**
 * Long text going into `into` a piece at a time (see textChunks). Where lines
 * wrap, a piece that ends inside a line hands its last row on to the next
 * piece once laid out (see rowSeams), so that no row ends early where two
 * pieces meet.
 */
class TextFill {
  private next = 0;
  constructor(
    private readonly into: HTMLElement,
    private readonly pieces: string[],
    private readonly wraps: boolean,
  ) {}

  get done(): boolean {
    return this.next >= this.pieces.length;
  }

  get share(): number {
    return this.pieces.length ? this.next / this.pieces.length : 1;
  }

  step(): void {
    const at = this.next++;
    const piece = this.pieces[at]!;
    const continues = at + 1 < this.pieces.length && !piece.endsWith("\n");
    const block = chunkBlock(piece, continues);
    this.into.appendChild(block);
    if (continues && this.wraps) {
      const carried = carryLastRow(block);
      if (carried) this.pieces[at + 1] = carried + this.pieces[at + 1]!;
    }
  }
}

/** A level of the move: the children of `source` still to go into `into`. */
interface Level {
  readonly source: ParentNode;
  readonly into: Node;
  /** Children `source` had that count for the progress, and how many of them are in. */
  readonly count: number;
  done: number;
}

/** Whether `node` counts for the progress: the line breaks between blocks do not. */
function counts(node: Node): boolean {
  return node.nodeType === Node.ELEMENT_NODE || (node.textContent ?? "").trim() !== "";
}

function countOf(parent: ParentNode): number {
  let count = 0;
  for (const child of parent.childNodes) if (counts(child)) count++;
  return count;
}

/** Stands in for an element's content while the sanitizer judges the element alone. */
const MARK = "\u{E000}";

/** A `pre` of the plain-text look, as a stopped render shows a whole document. */
function plainBlock(): HTMLPreElement {
  const pre = document.createElement("pre");
  pre.className = "ivrel-plain";
  return pre;
}

/**
 * Replaces the content of `target` by `html`, sanitized (see sanitize.ts). The
 * HTML is parsed in a template, which runs and loads nothing, and its nodes go
 * through the sanitizer in a container of the page's own before they reach the
 * page. Large HTML, or HTML with a node over the piece cost, is moved in, in
 * order, for about SLICE_MS of work per task, a batch of nodes at a time. A
 * node over the piece cost goes in by parts: a list, quote or table as a
 * shallow copy that takes its children (its rows) a batch at a time; a
 * preformatted block that holds only a long text (a plain text document, a
 * long code block) as an empty block that takes its text a block of lines at
 * a time (see textChunks). A node that has no such parts and would cost more
 * than the leaf cost, or a table too large, is shown as its text in a plain
 * `pre` instead, and `onPlain` is told. `target` carries aria-busy="true"
 * until the last node is in. Answers a function that stops a move still in
 * progress.
 */
export function insertHtml(
  target: HTMLElement,
  html: string,
  {
    scheduler = tasks,
    from = PROGRESSIVE_FROM,
    sliceMs = SLICE_MS,
    batch = BATCH,
    growth = GROWTH,
    maxBatch = MAX_BATCH,
    chunkedFrom = CHUNKED_FROM,
    chunk = CHUNK,
    longest = LONGEST,
    sanitize = viewPreparer(),
    mark,
    budget = BUDGET,
    onDone = () => {},
    onPlain,
    onProgress,
  }: HtmlOptions = {},
): () => void {
  target.removeAttribute("aria-busy");
  const { content: source, trusted } = parsePieces(html, mark);
  const isTrusted = (node: Node) => trusted.has(node);
  // Sanitized nodes wait here, in the template's inert document, until they move in.
  const ready = source.ownerDocument.createElement("div");
  const fits = (node: Node) =>
    planOf(node, budget).type === "whole" &&
    (textHolder(node)?.textContent ?? "").length < chunkedFrom;
  if (html.length < from && [...source.childNodes].every(fits)) {
    ready.append(source);
    sanitize(ready, isTrusted);
    target.replaceChildren(...ready.childNodes);
    onDone();
    return () => {};
  }
  target.replaceChildren();

  let toldPlain = false;
  const levels: Level[] = [{ source, into: target, count: countOf(source), done: 0 }];
  let moved = 0;
  let text: TextFill | null = null;

  const flush = (into: Node) => {
    if (!ready.firstChild) return;
    sanitize(ready, isTrusted);
    while (ready.firstChild) into.appendChild(ready.firstChild);
  };

  /**
   * A sanitized shallow copy of `node` to move its children into: null when
   * the sanitizer drops the element with its content, its parent when it
   * keeps only the content. (A mark stands in for the content meanwhile.)
   */
  const copyOf = (node: Element, parent: Node): Node | null => {
    const copy = node.cloneNode(false) as Element;
    copy.appendChild(ready.ownerDocument.createTextNode(MARK));
    ready.appendChild(copy);
    sanitize(ready);
    // The sanitizer may answer new nodes: what is left in `ready` is its verdict.
    const kept = ready.firstElementChild;
    const contentKept = ready.textContent === MARK;
    ready.replaceChildren();
    if (!kept) return contentKept ? parent : null;
    kept.replaceChildren();
    return parent.appendChild(kept);
  };

  /** Text into `pre` (or its `code`), a block at a time where long; answers whether it is all in. */
  const fillText = (into: HTMLElement, content: string, wraps: boolean): boolean => {
    if (content.length <= chunk) {
      into.textContent = content;
      return true;
    }
    text = new TextFill(into, textChunks(content, chunk, wraps ? longest : Infinity), wraps);
    return false;
  };

  /** `node` as plain text, in place of what it would have been (see plainText). */
  const asPlain = (node: Node, level: Level): void => {
    const content = plainText(node);
    if (!content) {
      level.done++;
      return;
    }
    const pre = plainBlock();
    level.into.appendChild(pre);
    if (fillText(pre, content, true)) level.done++;
    if (!toldPlain) {
      toldPlain = true;
      onPlain?.();
    }
  };

  /**
   * A preformatted block that holds only a long text: the block goes in
   * empty and takes its text a block of lines at a time. Answers false for
   * any other node.
   */
  const asLongText = (node: Node, level: Level): boolean => {
    const holder = textHolder(node);
    const content = holder?.textContent ?? "";
    if (!holder || content.length < chunkedFrom) return false;
    // Lines wrap only in the plain-text look; elsewhere a line must stay one row.
    const wraps = (node as Element).classList.contains("ivrel-plain");
    if (!wraps && content.split("\n").some((line) => line.length > budget.leafCost)) return false;
    holder.replaceChildren();
    ready.appendChild(node);
    sanitize(ready, isTrusted);
    const pre = ready.firstElementChild;
    const into = holder === node ? pre : pre?.firstElementChild;
    if (!(pre instanceof HTMLElement) || !(into instanceof HTMLElement)) {
      ready.replaceChildren();
      return false;
    }
    level.into.appendChild(pre);
    if (fillText(into, content, wraps)) level.done++;
    return true;
  };

  const work = () => {
    if (text) {
      text.step();
      if (text.done) {
        text = null;
        levels.at(-1)!.done++;
      }
      return;
    }
    const level = levels.at(-1)!;
    const size = Math.max(batch, Math.min(maxBatch, Math.floor(moved * growth)));
    // The parts of one node (rows, items) go in about a piece's cost at a time:
    // each batch lays the node out again. Blocks of the article go in as many
    // as the batch holds, but a large one ends its batch.
    const parts = levels.length > 1;
    let cost = 0;
    for (let i = 0; i < size && (!parts || cost <= budget.pieceCost); i++) {
      const node = level.source.firstChild;
      if (!node) break;
      moved++;
      if (asLongText(node, level)) break;
      const plan = planOf(node, budget);
      if (plan.type === "whole") {
        if (counts(node)) level.done++;
        ready.appendChild(node);
        cost += plan.cost;
        if (plan.cost > budget.pieceCost) break;
        continue;
      }
      flush(level.into);
      node.parentNode?.removeChild(node);
      if (plan.type === "plain") {
        asPlain(node, level);
        break;
      }
      const into = copyOf(node as Element, level.into);
      // The parts of the renderer's own markup are its own markup too.
      if (into && trusted.has(node)) for (const child of node.childNodes) trusted.add(child);
      if (into)
        levels.push({ source: node as Element, into, count: countOf(node as Element), done: 0 });
      else level.done++;
      break;
    }
    flush(level.into);
    // Levels whose children are all in are done.
    while (levels.length > 1 && !text && !levels.at(-1)!.source.firstChild) {
      levels.pop();
      levels.at(-1)!.done++;
    }
  };

  const share = () => {
    let inner = text ? text.share : 0;
    for (let i = levels.length - 1; i >= 0; i--) {
      const { count, done } = levels[i]!;
      inner = count ? Math.min(1, (done + inner) / count) : 1;
    }
    return inner;
  };

  return progressively(
    target,
    work,
    () => text !== null || levels.length > 1 || source.firstChild !== null,
    scheduler,
    sliceMs,
    share,
    onDone,
    onProgress,
  );
}

/**
 * Replaces the content of the preformatted `target` by `text`: as one text node
 * when short, else a block of lines at a time (see textChunks), for about
 * SLICE_MS of work per task, with aria-busy="true" until the last is in.
 * `target` is taken to wrap its lines, as the raw view and the plain-text look
 * do. Answers a function that stops the filling.
 */
export function insertText(
  target: HTMLElement,
  text: string,
  {
    scheduler = tasks,
    sliceMs = SLICE_MS,
    chunkedFrom = CHUNKED_FROM,
    chunk = CHUNK,
    longest = LONGEST,
    busy = target,
    onDone = () => {},
    onProgress,
  }: TextOptions = {},
): () => void {
  busy.removeAttribute("aria-busy");
  if (text.length < chunkedFrom) {
    target.textContent = text;
    onDone();
    return () => {};
  }
  target.replaceChildren();
  const fill = new TextFill(target, textChunks(text, chunk, longest), true);
  return progressively(
    busy,
    () => fill.step(),
    () => !fill.done,
    scheduler,
    sliceMs,
    () => fill.share,
    onDone,
    onProgress,
  );
}
