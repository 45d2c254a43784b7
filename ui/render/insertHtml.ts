// Puts rendered HTML into the document article without freezing the page: a
// large document is parsed once off-screen and its top-level nodes are moved
// in, in order, a time-boxed slice per task, so the page lays it out a slice
// at a time and stays responsive in between.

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

/**
 * Replaces the content of `target` by `html`. Large HTML is parsed in a
 * template (the same parse as setting innerHTML, so the result is the same
 * tree) and its top-level nodes are moved in, in order, for about SLICE_MS of
 * work per task. `target` carries aria-busy="true" until the last node is in.
 * Answers a function that stops a move still in progress.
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
  }: {
    scheduler?: Scheduler;
    from?: number;
    sliceMs?: number;
    batch?: number;
    growth?: number;
    maxBatch?: number;
  } = {},
): () => void {
  target.removeAttribute("aria-busy");
  if (html.length < from) {
    target.innerHTML = html;
    return () => {};
  }
  const template = document.createElement("template");
  template.innerHTML = html;
  const source = template.content;
  target.replaceChildren();
  target.setAttribute("aria-busy", "true");

  let handle: unknown = null;
  let moved = 0;
  const step = () => {
    const start = performance.now();
    do {
      const size = Math.max(batch, Math.min(maxBatch, Math.floor(moved * growth)));
      for (let i = 0; i < size && source.firstChild; i++, moved++) {
        target.appendChild(source.firstChild);
      }
      // Lay the new nodes out now, so that the slice's budget covers their layout too.
      void target.offsetHeight;
    } while (source.firstChild && performance.now() - start < sliceMs);
    if (source.firstChild) {
      handle = scheduler.next(step);
    } else {
      handle = null;
      target.removeAttribute("aria-busy");
    }
  };
  step();
  return () => {
    if (handle !== null) scheduler.cancel(handle);
    handle = null;
  };
}
