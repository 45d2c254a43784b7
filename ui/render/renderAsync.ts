// Time-limited Markdown rendering off the page's thread. A render that does
// not finish within its limit, or fails (a stack overflow on deeply nested
// input), is stopped and the text is shown as plain text instead, so no
// document can freeze or crash the page.
import type { HtmlDocument } from "./document";
import { withHighlights, type HighlightedDocument } from "./highlighted";
import type { RenderReply, RenderRequest } from "./protocol";
import { testLimit } from "./testLimits";

export type RenderOutcome =
  | {
      readonly type: "rendered";
      readonly doc: HtmlDocument;
      /**
       * Present while the worker goes on to highlight the document's code:
       * the highlighted document, or null when that stopped or was superseded.
       */
      readonly highlighted?: Promise<HighlightedDocument | null>;
    }
  /** Rendering was stopped: the text is to be shown as it is. */
  | { readonly type: "stopped"; readonly reason: string }
  /** A later request for other text took this one's place; nothing to show. */
  | { readonly type: "superseded" };

/** What the renderer needs of a worker; the page's `Worker` in production. */
export interface RenderWorkerPort {
  postMessage(request: RenderRequest): void;
  terminate(): void;
  onmessage: ((event: { readonly data: RenderReply }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface RendererDeps {
  /** Starts a worker; may throw where workers are unavailable. */
  readonly makeWorker: () => RenderWorkerPort;
  /** The limit for one text; `limitFor` it by default. */
  readonly limitMs?: (text: string) => number;
  readonly setTimer?: (fn: () => void, ms: number) => unknown;
  readonly clearTimer?: (handle: unknown) => void;
}

/**
 * The longest a render may take, however long the text: reached at about 12
 * million characters, some three times what the worker takes for a 10 MB
 * document on a busy machine. A text past that (a log of a gigabyte) would
 * otherwise keep the reader waiting for many minutes before its plain text.
 */
export const RENDER_LIMIT_MAX_MS = 40_000;

/**
 * 4 s plus 3 s per million characters, at most RENDER_LIMIT_MAX_MS. The worker
 * never blocks the page, so the limit only has to stop hostile input in good
 * time while leaving a real document room on a slow or busy machine.
 */
export function renderLimitMs(length: number): number {
  return Math.min(RENDER_LIMIT_MAX_MS, Math.round(4000 + (3000 * length) / 1_000_000));
}

/** The limit for `text`: one a test set (see testLimits.ts), else renderLimitMs of its length. */
export function limitFor(text: string): number {
  return testLimit("__ivrelRenderLimitMs") ?? renderLimitMs(text.length);
}

/**
 * A worker that has rendered this much text holds a heap of its garbage until
 * its own collector runs; it is retired instead and the next render starts a
 * fresh one, which costs far less than the document itself took.
 */
export const RETIRE_AFTER = 256 * 1024;

/** Hears the beginning of a long text, rendered ahead of the whole. */
export type PreviewListener = (doc: HtmlDocument) => void;

interface Job {
  readonly id: number;
  readonly text: string;
  readonly extended: boolean;
  /** Whether the worker was asked for a preview. */
  readonly previewing: boolean;
  readonly previewListeners: PreviewListener[];
  /** The preview, once answered. */
  preview: HtmlDocument | null;
  readonly promise: Promise<RenderOutcome>;
  readonly resolve: (outcome: RenderOutcome) => void;
  readonly timer: unknown;
}

/** The highlighting that follows a job's answer, under a limit of its own. */
interface Highlighting {
  readonly id: number;
  readonly text: string;
  readonly doc: HtmlDocument;
  readonly resolve: (doc: HighlightedDocument | null) => void;
  readonly timer: unknown;
}

/**
 * Renders one text at a time in a kept-warm worker. A request for the text
 * already in flight shares its result; a request for other text supersedes
 * it (the busy worker is terminated and a fresh one starts), also while the
 * worker still highlights the last answer's code. Page thread only.
 */
export class MarkdownRenderer {
  private worker: RenderWorkerPort | null = null;
  private job: Job | null = null;
  private highlighting: Highlighting | null = null;
  private nextId = 1;
  /** Told when the current worker's script runs (or the worker fails). */
  private onReady: (() => void) | null = null;
  private readyNow: Promise<void> | null = null;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly limitMs: (text: string) => number;

  constructor(private readonly deps: RendererDeps) {
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
    this.limitMs = deps.limitMs ?? limitFor;
  }

  /** Starts the worker ahead of the first render; failures wait for that render. */
  warm(): void {
    try {
      this.ensureWorker();
    } catch {
      // Reported by the first render instead.
    }
  }

  /**
   * Resolves once the worker's script has loaded and runs, or the worker
   * failed. Loading a worker's script takes the page's own thread, so work
   * that would hold the thread for long can wait for this.
   */
  ready(): Promise<void> {
    try {
      this.ensureWorker();
    } catch {
      return Promise.resolve();
    }
    return this.readyNow ?? Promise.resolve();
  }

  /**
   * Renders `text`, with the extended renderer when `extended`. `onPreview`
   * hears the beginning of a long text, rendered before the whole is (see
   * the worker), when the worker answers one.
   */
  render(text: string, extended = false, onPreview?: PreviewListener): Promise<RenderOutcome> {
    const current = this.job;
    if (current?.text === text && current.extended === extended) {
      if (onPreview) {
        current.previewListeners.push(onPreview);
        if (current.preview) onPreview(current.preview);
      }
      return current.promise;
    }
    if (this.job) this.finish({ type: "superseded" }, true);
    if (this.highlighting) this.endHighlighting(null, true);

    let worker: RenderWorkerPort;
    try {
      worker = this.ensureWorker();
    } catch (err) {
      return Promise.resolve(stopped(`no render worker: ${String(err)}`));
    }
    const id = this.nextId++;
    let resolve: (outcome: RenderOutcome) => void = () => {};
    const promise = new Promise<RenderOutcome>((r) => (resolve = r));
    const timer = this.setTimer(() => {
      if (this.job?.id === id) this.finish(stopped("time limit reached"), true);
    }, this.limitMs(text));
    const previewing = onPreview !== undefined;
    this.job = {
      id,
      text,
      extended,
      previewing,
      previewListeners: onPreview ? [onPreview] : [],
      preview: null,
      promise,
      resolve,
      timer,
    };
    // The standard request stays as it always was; only what differs is said.
    worker.postMessage({
      type: "render",
      id,
      text,
      ...(extended ? { extended } : {}),
      ...(previewing ? { preview: true } : {}),
    });
    return promise;
  }

  /** Stops any render in flight and the worker. */
  dispose(): void {
    if (this.job) this.finish({ type: "superseded" }, true);
    if (this.highlighting) this.endHighlighting(null, true);
    this.killWorker();
  }

  private ensureWorker(): RenderWorkerPort {
    if (this.worker) return this.worker;
    const worker = this.deps.makeWorker();
    this.readyNow = new Promise((resolve) => (this.onReady = resolve));
    worker.onmessage = (event) => this.onReply(worker, event.data);
    worker.onerror = () => this.onWorkerError(worker);
    this.worker = worker;
    return worker;
  }

  private onReply(from: RenderWorkerPort, reply: RenderReply): void {
    if (from !== this.worker) return;
    if (reply.type === "ready") {
      this.onReady?.();
      return;
    }
    const h = this.highlighting;
    if (h && reply.id === h.id && reply.type !== "preview") {
      const done =
        reply.type === "highlighted" ? withHighlights(h.doc, reply.html, reply.blocks) : null;
      this.endHighlighting(done, h.text.length >= RETIRE_AFTER);
      return;
    }
    const job = this.job;
    if (!job || reply.id !== job.id) return;
    if (reply.type === "preview") {
      if (!job.previewing || job.preview) return;
      job.preview = reply.doc;
      for (const listener of job.previewListeners) listener(reply.doc);
      return;
    }
    if (reply.type === "rendered" && reply.highlighting) {
      this.finish(
        { type: "rendered", doc: reply.doc, highlighted: this.follow(job, reply.doc) },
        false,
      );
      return;
    }
    // A "highlighted" reply belongs to a highlighting, never to a job in flight.
    if (reply.type === "highlighted") return;
    this.finish(
      reply.type === "rendered" ? { type: "rendered", doc: reply.doc } : stopped(reply.message),
      job.text.length >= RETIRE_AFTER,
    );
  }

  /** Waits for the highlighting of `job`'s answer `doc`, under the job's limit again. */
  private follow(job: Job, doc: HtmlDocument): Promise<HighlightedDocument | null> {
    return new Promise((resolve) => {
      const timer = this.setTimer(() => {
        if (this.highlighting?.id === job.id) this.endHighlighting(null, true);
      }, this.limitMs(job.text));
      this.highlighting = { id: job.id, text: job.text, doc, resolve, timer };
    });
  }

  private endHighlighting(doc: HighlightedDocument | null, killWorker: boolean): void {
    const h = this.highlighting;
    if (!h) return;
    this.clearTimer(h.timer);
    this.highlighting = null;
    if (killWorker) this.killWorker();
    h.resolve(doc);
  }

  private onWorkerError(from: RenderWorkerPort): void {
    if (from !== this.worker) return;
    if (this.highlighting) this.endHighlighting(null, true);
    if (this.job) this.finish(stopped("the render worker failed"), true);
    else this.killWorker();
  }

  private finish(outcome: RenderOutcome, killWorker: boolean): void {
    const job = this.job;
    if (!job) return;
    this.clearTimer(job.timer);
    this.job = null;
    if (killWorker) this.killWorker();
    job.resolve(outcome);
  }

  private killWorker(): void {
    this.worker?.terminate();
    this.worker = null;
    this.onReady?.();
    this.onReady = null;
    this.readyNow = null;
  }
}

function stopped(reason: string): RenderOutcome {
  return { type: "stopped", reason };
}
