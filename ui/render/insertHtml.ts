// Puts rendered HTML into the document article without freezing the page: a
// large document is parsed once off-screen and its top-level nodes are moved
// in, in order, a time-boxed slice per task, so the page lays it out a slice
// at a time and stays responsive in between. Long plain text goes in the same
// way, a block of lines at a time.
import { viewPreparer } from "./prepare";
import { CHUNK, CHUNKED_FROM, chunkBlock, textChunks } from "./textChunks";

/** Below this size the HTML goes in at once. */
export const PROGRESSIVE_FROM = 256 * 1024;

export interface Scheduler {
  /** Runs `fn` as a later task; answers a handle for `cancel`. */
  next(fn: () => void): unknown;
  cancel(handle: unknown): void;
}

/** Work per slice, layout included; the page handles input and paints between slices. */
const SLICE_MS = 24;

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

const tasks: Scheduler = {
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
}

/** How HTML goes in: as text, plus the threshold, the batches of nodes and the sanitizer. */
export interface HtmlOptions extends TextOptions {
  /**
   * Prepares every descendant of a container in place, batch after batch in
   * document order: sanitized, headings given ids (see prepare.ts) by default.
   */
  readonly sanitize?: (container: HTMLElement) => void;
  readonly from?: number;
  readonly batch?: number;
  readonly growth?: number;
  readonly maxBatch?: number;
}

/**
 * Time-boxed work: `work` runs, with a layout after each run, until `pending`
 * is false; `target` carries aria-busy meanwhile.
 */
function progressively(
  target: HTMLElement,
  work: () => void,
  pending: () => boolean,
  scheduler: Scheduler,
  sliceMs: number,
  onDone: () => void,
): () => void {
  target.setAttribute("aria-busy", "true");
  let handle: unknown = null;
  const step = () => {
    const start = performance.now();
    do {
      work();
      // Lay the new nodes out now, so that the slice's budget covers their layout too.
      void target.offsetHeight;
    } while (pending() && performance.now() - start < sliceMs);
    if (pending()) {
      handle = scheduler.next(step);
    } else {
      handle = null;
      target.removeAttribute("aria-busy");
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
 * A preformatted block holding nothing but a text long enough to go in by
 * pieces. (The parser may have cut a long text into several nodes.)
 */
function isLongText(node: Node, from: number): node is HTMLPreElement {
  return (
    node instanceof HTMLPreElement &&
    [...node.childNodes].every((child) => child instanceof Text) &&
    (node.textContent ?? "").length >= from
  );
}

/**
 * Replaces the content of `target` by `html`, sanitized (see sanitize.ts). The
 * HTML is parsed in a template, which runs and loads nothing, and its nodes go
 * through the sanitizer in a container of the page's own before they reach the
 * page. Large HTML is moved in, in order, for about SLICE_MS of work per task,
 * its top-level nodes sanitized a batch at a time as they go. A preformatted
 * block that holds only a long text (a plain text document) goes in empty and
 * takes its text a block of lines at a time (see textChunks). `target` carries
 * aria-busy="true" until the last node is in. Answers a function that stops a
 * move still in progress.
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
    sanitize = viewPreparer(),
    onDone = () => {},
  }: HtmlOptions = {},
): () => void {
  target.removeAttribute("aria-busy");
  const template = document.createElement("template");
  template.innerHTML = html;
  const source = template.content;
  // Sanitized nodes wait here, in the template's inert document, until they move in.
  const ready = template.content.ownerDocument.createElement("div");
  const prepare = (count: number) => {
    for (let i = 0; i < count && source.firstChild; i++) ready.appendChild(source.firstChild);
    sanitize(ready);
  };
  if (html.length < from) {
    prepare(Infinity);
    target.replaceChildren(...ready.childNodes);
    onDone();
    return () => {};
  }
  target.replaceChildren();

  let moved = 0;
  let text: { into: HTMLElement; pieces: string[]; next: number } | null = null;
  const work = () => {
    if (text) {
      text.into.appendChild(chunkBlock(text.pieces[text.next++]!));
      if (text.next === text.pieces.length) text = null;
      return;
    }
    const size = Math.max(batch, Math.min(maxBatch, Math.floor(moved * growth)));
    for (let i = 0; i < size; i++, moved++) {
      if (!ready.firstChild) prepare(size - i);
      const node = ready.firstChild;
      if (!node) return;
      if (isLongText(node, chunkedFrom)) {
        text = {
          into: node,
          pieces: textChunks(node.textContent ?? "", chunk),
          next: 0,
        };
        node.replaceChildren();
        target.appendChild(node);
        moved++;
        return;
      }
      target.appendChild(node);
    }
  };
  return progressively(
    target,
    work,
    () => text !== null || ready.firstChild !== null || source.firstChild !== null,
    scheduler,
    sliceMs,
    onDone,
  );
}

/**
 * Replaces the content of the preformatted `target` by `text`: as one text node
 * when short, else a block of lines at a time (see textChunks), for about
 * SLICE_MS of work per task, with aria-busy="true" until the last is in.
 * Answers a function that stops the filling.
 */
export function insertText(
  target: HTMLElement,
  text: string,
  {
    scheduler = tasks,
    sliceMs = SLICE_MS,
    chunkedFrom = CHUNKED_FROM,
    chunk = CHUNK,
    busy = target,
    onDone = () => {},
  }: TextOptions = {},
): () => void {
  busy.removeAttribute("aria-busy");
  if (text.length < chunkedFrom) {
    target.textContent = text;
    onDone();
    return () => {};
  }
  target.replaceChildren();
  const pieces = textChunks(text, chunk);
  let next = 0;
  const work = () => {
    target.appendChild(chunkBlock(pieces[next++]!));
  };
  return progressively(busy, work, () => next < pieces.length, scheduler, sliceMs, onDone);
}
