// Time-limited Markdown rendering off the page's thread. A render that does
// not finish within its limit, or fails (a stack overflow on deeply nested
// input), is stopped and the text is shown as plain text instead, so no
// document can freeze or crash the page. A long text renders in parts side
// by side, one worker each (see parts.ts); the code of a document's later
// blocks is highlighted when the view asks, as they come into sight.
import type { CodeToColour } from "./codeColours";
import type { Definitions } from "../text/markdownBlocks";
import type { HtmlDocument } from "./document";
import { mergeDefinitions, mergeParts, partCount, partCuts, partsOf } from "./parts";
import type { RenderReply, RenderRequest } from "./protocol";
import { newTrustMark } from "./trustedPieces";
import { testLimit } from "./testLimits";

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
  /** The limit for one text; `limitFor` it by default. */
  readonly limitMs?: (text: string) => number;
  readonly setTimer?: (fn: () => void, ms: number) => unknown;
  readonly clearTimer?: (handle: unknown) => void;
  /** How many workers may render one text side by side; from the machine's cores by default. */
  readonly cores?: number;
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

/** One part of a text rendered in parts, and what its worker answered. */
interface Part {
  readonly id: number;
  readonly worker: RenderWorkerPort;
  readonly text: string;
  definitions: Definitions | null;
  doc: HtmlDocument | null;
}

interface Job {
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
  /** The request of a render in one piece (0 while in parts). */
  id: number;
  /** The parts of a text rendered in parts; part 0 on the kept worker, the others on workers of their own. */
  parts: Part[] | null;
}

/**
 * Renders one text at a time in a kept-warm worker, a long one in parts on
 * further workers beside it. A request for the text already in flight shares
 * its result; a request for other text supersedes it (the busy workers are
 * terminated and a fresh one starts). Page thread only.
 */
export class MarkdownRenderer {
  private worker: RenderWorkerPort | null = null;
  private job: Job | null = null;
  private nextId = 1;
  /** Colour requests waiting for the kept worker's answer, by id. */
  private readonly colouring = new Map<number, (html: readonly (string | null)[] | null) => void>();
  /** Told when the current worker's script runs (or the worker fails). */
  private onReady: (() => void) | null = null;
  private readyNow: Promise<void> | null = null;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly limitMs: (text: string) => number;
  private readonly cores: number;

  constructor(private readonly deps: RendererDeps) {
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
    this.limitMs = deps.limitMs ?? limitFor;
    this.cores = deps.cores ?? (globalThis.navigator?.hardwareConcurrency || 1);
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
    try {
      this.ensureWorker();
    } catch (err) {
      return Promise.resolve(stopped(`no render worker: ${String(err)}`));
    }
    let resolve: (outcome: RenderOutcome) => void = () => {};
    const promise = new Promise<RenderOutcome>((r) => (resolve = r));
    const job: Job = {
      text,
      extended,
      previewing: false,
      previewListeners: onPreview ? [onPreview] : [],
      preview: null,
      promise,
      resolve,
      timer: this.setTimer(() => {
        if (this.job === job) this.finish(stopped("time limit reached"), true);
      }, this.limitMs(text)),
      id: 0,
      parts: null,
    };
    this.job = job;
    const cuts = partCuts(text, partCount(text.length, this.cores), extended);
    if (cuts.length === 0 || !this.inParts(job, partsOf(text, cuts))) this.inOnePiece(job);
    return promise;
  }

  /**
   * The highlighted HTML of each of `blocks` (null for one left plain), from
   * the kept worker; null when it could not answer (it was stopped meanwhile).
   */
  readonly colour = (
    blocks: readonly CodeToColour[],
  ): Promise<readonly (string | null)[] | null> => {
    let worker: RenderWorkerPort;
    try {
      worker = this.ensureWorker();
    } catch {
      return Promise.resolve(null);
    }
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.colouring.set(id, resolve);
      worker.postMessage({ type: "colour", id, blocks });
    });
  };

  /** Stops any render in flight and the worker. */
  dispose(): void {
    if (this.job) this.finish({ type: "superseded" }, true);
    this.killWorker();
  }

  private inOnePiece(job: Job): void {
    const id = this.nextId++;
    const previewing = job.previewListeners.length > 0;
    Object.assign(job, { id, previewing, parts: null });
    // The standard request stays as it always was; only what differs is said.
    this.worker!.postMessage({
      type: "render",
      id,
      text: job.text,
      ...(job.extended ? { extended: true } : {}),
      ...(previewing ? { preview: true } : {}),
    });
  }

  /** Starts the parts of `job` on workers of their own; false where no further worker starts. */
  private inParts(job: Job, texts: readonly string[]): boolean {
    const workers: RenderWorkerPort[] = [this.worker!];
    try {
      for (let i = 1; i < texts.length; i++) {
        const worker = this.deps.makeWorker();
        worker.onmessage = (event) => this.onReply(worker, event.data);
        worker.onerror = () => this.onWorkerError(worker);
        workers.push(worker);
      }
    } catch {
      for (const worker of workers.slice(1)) worker.terminate();
      return false;
    }
    job.parts = texts.map((text, i) => ({
      id: this.nextId++,
      worker: workers[i]!,
      text,
      definitions: null,
      doc: null,
    }));
    // One mark for all the parts, so that their runs join as one document's.
    const mark = newTrustMark();
    job.parts.forEach((part, i) => {
      part.worker.postMessage({
        type: "render",
        id: part.id,
        text: part.text,
        part: { first: i === 0 },
        mark,
        ...(job.extended ? { extended: true } : {}),
      });
    });
    return true;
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
    const job = this.job;
    const part = job?.parts?.find((p) => p.worker === from && "id" in reply && p.id === reply.id);
    if (from !== this.worker && !part) return;
    if (reply.type === "ready") {
      if (from === this.worker) this.onReady?.();
      return;
    }
    if (reply.type === "colours") {
      const answer = this.colouring.get(reply.id);
      this.colouring.delete(reply.id);
      answer?.(reply.html);
      return;
    }
    if (!job) return;
    if (part) {
      this.onPartReply(job, part, reply);
      return;
    }
    if (reply.id !== job.id) return;
    if (reply.type === "preview") {
      if (!job.previewing || job.preview) return;
      job.preview = reply.doc;
      for (const listener of job.previewListeners) listener(reply.doc);
      return;
    }
    if (reply.type === "definitions") return;
    this.finish(
      reply.type === "rendered" ? { type: "rendered", doc: reply.doc } : stopped(reply.message),
      job.text.length >= RETIRE_AFTER,
    );
  }

  private onPartReply(job: Job, part: Part, reply: RenderReply): void {
    const parts = job.parts!;
    if (reply.type === "failed") {
      this.finish(stopped(reply.message), true);
    } else if (reply.type === "definitions") {
      part.definitions = reply.definitions;
      if (parts.some((p) => p.definitions === null)) return;
      const definitions = mergeDefinitions(parts.map((p) => p.definitions!));
      for (const p of parts) p.worker.postMessage({ type: "definitions", id: p.id, definitions });
    } else if (reply.type === "rendered") {
      part.doc = reply.doc;
      if (parts.some((p) => p.doc === null)) return;
      const doc = mergeParts(parts.map((p) => p.doc!));
      if (doc) {
        this.finish({ type: "rendered", doc }, true);
        return;
      }
      // A part left raw HTML open across its end: the whole renders at once.
      this.endParts(job);
      try {
        this.ensureWorker();
      } catch {
        this.finish(stopped("the render worker failed"), true);
        return;
      }
      this.inOnePiece(job);
    }
  }

  /** Terminates the workers of `job`'s parts, the kept one too (it holds its part's garbage). */
  private endParts(job: Job): void {
    if (!job.parts) return;
    for (const part of job.parts) if (part.worker !== this.worker) part.worker.terminate();
    job.parts = null;
    this.killWorker();
  }

  private onWorkerError(from: RenderWorkerPort): void {
    const inJob = this.job?.parts?.some((p) => p.worker === from) ?? false;
    if (from !== this.worker && !inJob) return;
    if (this.job && (inJob || from === this.worker))
      this.finish(stopped("the render worker failed"), true);
    else this.killWorker();
  }

  private finish(outcome: RenderOutcome, killWorker: boolean): void {
    const job = this.job;
    if (!job) return;
    this.clearTimer(job.timer);
    this.job = null;
    if (job.parts) this.endParts(job);
    else if (killWorker) this.killWorker();
    job.resolve(outcome);
  }

  private killWorker(): void {
    this.worker?.terminate();
    this.worker = null;
    this.onReady?.();
    this.onReady = null;
    this.readyNow = null;
    for (const answer of this.colouring.values()) answer(null);
    this.colouring.clear();
  }
}

function stopped(reason: string): RenderOutcome {
  return { type: "stopped", reason };
}
