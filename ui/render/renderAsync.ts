// Time-limited Markdown rendering off the page's thread. A render that does
// not finish within its limit, or fails (a stack overflow on deeply nested
// input), is stopped and the text is shown as plain text instead, so no
// document can freeze or crash the page.
import type { HtmlDocument } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

export type RenderOutcome =
  | { readonly type: "rendered"; readonly doc: HtmlDocument }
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
  /** The limit for one text; `renderLimitMs` of its length by default. */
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

/**
 * A worker that has rendered this much text holds a heap of its garbage until
 * its own collector runs; it is retired instead and the next render starts a
 * fresh one, which costs far less than the document itself took.
 */
export const RETIRE_AFTER = 256 * 1024;

interface Job {
  readonly id: number;
  readonly text: string;
  readonly promise: Promise<RenderOutcome>;
  readonly resolve: (outcome: RenderOutcome) => void;
  readonly timer: unknown;
}

/**
 * Renders one text at a time in a kept-warm worker. A request for the text
 * already in flight shares its result; a request for other text supersedes
 * it (the busy worker is terminated and a fresh one starts). Page thread only.
 */
export class MarkdownRenderer {
  private worker: RenderWorkerPort | null = null;
  private job: Job | null = null;
  private nextId = 1;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly limitMs: (text: string) => number;

  constructor(private readonly deps: RendererDeps) {
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
    this.limitMs = deps.limitMs ?? ((text) => renderLimitMs(text.length));
  }

  /** Starts the worker ahead of the first render; failures wait for that render. */
  warm(): void {
    try {
      this.ensureWorker();
    } catch {
      // Reported by the first render instead.
    }
  }

  render(text: string): Promise<RenderOutcome> {
    if (this.job?.text === text) return this.job.promise;
    if (this.job) this.finish({ type: "superseded" }, true);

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
    this.job = { id, text, promise, resolve, timer };
    worker.postMessage({ type: "render", id, text });
    return promise;
  }

  /** Stops any render in flight and the worker. */
  dispose(): void {
    if (this.job) this.finish({ type: "superseded" }, true);
    this.worker?.terminate();
    this.worker = null;
  }

  private ensureWorker(): RenderWorkerPort {
    if (this.worker) return this.worker;
    const worker = this.deps.makeWorker();
    worker.onmessage = (event) => this.onReply(worker, event.data);
    worker.onerror = () => this.onWorkerError(worker);
    this.worker = worker;
    return worker;
  }

  private onReply(from: RenderWorkerPort, reply: RenderReply): void {
    const job = this.job;
    if (from !== this.worker || !job || reply.id !== job.id) return;
    this.finish(
      reply.type === "rendered" ? { type: "rendered", doc: reply.doc } : stopped(reply.message),
      job.text.length >= RETIRE_AFTER,
    );
  }

  private onWorkerError(from: RenderWorkerPort): void {
    if (from !== this.worker) return;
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
  }
}

function stopped(reason: string): RenderOutcome {
  return { type: "stopped", reason };
}
