// The preview on the page: hands the editor's changes to the preview's
// worker, one request at a time (the changes made meanwhile go together in
// the next), and puts each answer into the article: the blocks that changed
// are replaced, sanitized as the rendered view's content is, each carrying
// the line it starts on as `data-line`. Nothing here waits for the worker:
// a keystroke costs the page no more than noting its changes.
import type { ChangeSet } from "@codemirror/state";
import GithubSlugger from "github-slugger";
import { prepareImages, type ImagePolicy } from "../../render/images";
import { inSlices, SLICE_MS, tasks } from "../../render/insertHtml";
import { figureInPlaceOf } from "../../render/mermaid";
import { headingText } from "../../render/prepare";
import { NAMED_PREFIX, sanitizeChildren } from "../../render/sanitize";
import type { PreviewUpdate } from "./previewDocument";
import type { PreviewBlocks } from "./scrollSync";
import type { PreviewReply, PreviewRequest } from "./protocol";

/** What the client needs of a worker; the page's `Worker` in production. */
export interface PreviewPort {
  postMessage(request: PreviewRequest): void;
  terminate(): void;
  onmessage: ((event: { readonly data: PreviewReply }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface PreviewOptions {
  readonly article: HTMLElement;
  /** The text the editor holds now: what the preview opens again after a failure. */
  readonly text: () => string;
  /** Whether the extended renderer renders (as it does the rendered view). */
  readonly extended: boolean;
  /** How the document's images show; null leaves them as written. */
  readonly images: ImagePolicy | null;
  /** Told after each answer is in the article. */
  readonly onUpdated?: () => void;
  readonly makeWorker?: () => PreviewPort;
}

/** Blocks put in at once; a longer answer goes in a batch of this many at a time. */
const BATCH = 200;

/** How long the line numbers of blocks that only moved wait before their attributes follow. */
const LINES_LATER_MS = 200;

const HEADINGS = "h1, h2, h3, h4, h5, h6";

function startWorker(): PreviewPort {
  return new Worker(new URL("./previewWorker.ts", import.meta.url), {
    type: "module",
    name: "ivrel-preview",
  }) as unknown as PreviewPort;
}

/** The child of `article` that holds `node` (a diagram's figure may have taken its place). */
function topOf(node: Node, article: HTMLElement): ChildNode | null {
  let n: Node | null = node;
  // A drawn diagram's fence is out of the page, its figure in its place.
  while (n && n.parentNode !== article) n = n.parentNode ?? figureInPlaceOf(n);
  return n as ChildNode | null;
}

/** One preview, of one edit of a document. Page thread only. */
export class PreviewClient {
  private readonly port: PreviewPort;
  private session = 0;
  private seq = 0;
  /** A request is with the worker. */
  private busy = false;
  /** Changes made since the last request. */
  private pending: ChangeSet | null = null;
  /** Each block's nodes in the article, and the line it starts on. */
  private nodes: Node[][] = [];
  private lines: number[] = [];
  /** The indices of the blocks that show an element, made when asked for after a change. */
  private shown: number[] | null = null;
  /** The blocks from here on carry stale `data-line` attributes. */
  private staleFrom = Infinity;
  private staleTimer: ReturnType<typeof setTimeout> | null = null;
  /** Stops a whole document's insertion still under way. */
  private inserting: (() => void) | null = null;
  /** Headings whose ids the preview gave (not the document). */
  private readonly generated = new WeakSet<Element>();
  private disposed = false;

  constructor(private readonly options: PreviewOptions) {
    this.port = (options.makeWorker ?? startWorker)();
    this.port.onmessage = (event) => this.onReply(event.data);
    this.port.onerror = () => this.reopen();
  }

  /** Shows the editor's text as it is now, rendered whole. */
  open(): void {
    this.session++;
    this.seq = 0;
    this.pending = null;
    this.busy = true;
    this.port.postMessage({
      type: "open",
      session: this.session,
      text: this.options.text(),
      extended: this.options.extended,
    });
  }

  /** The editor's text changed by `changes` (from what it held after the last ones). */
  change(changes: ChangeSet): void {
    this.pending = this.pending ? this.pending.compose(changes) : changes;
    if (!this.busy) this.send();
  }

  /** The blocks that show an element, in order: each one's first element and its line. */
  blocks(): PreviewBlocks {
    if (!this.shown) {
      const shown: number[] = [];
      this.nodes.forEach((nodes, k) => {
        if (nodes.some((n) => n instanceof Element)) shown.push(k);
      });
      this.shown = shown;
    }
    const shown = this.shown;
    const { article } = this.options;
    return {
      length: shown.length,
      line: (i) => this.lines[shown[i]!]!,
      element: (i) => {
        const first = this.nodes[shown[i]!]!.find((n) => n instanceof Element)!;
        return topOf(first, article) as HTMLElement;
      },
    };
  }

  dispose(): void {
    this.disposed = true;
    this.inserting?.();
    if (this.staleTimer !== null) clearTimeout(this.staleTimer);
    this.port.terminate();
  }

  private send(): void {
    const changes = this.pending;
    if (!changes || this.disposed) return;
    this.pending = null;
    this.busy = true;
    this.port.postMessage({
      type: "edit",
      session: this.session,
      seq: ++this.seq,
      changes: changes.toJSON(),
    });
  }

  /** A request failed, or the worker did: the preview starts again from the editor's text. */
  private reopen(): void {
    if (!this.disposed) this.open();
  }

  private onReply(reply: PreviewReply): void {
    if (this.disposed || reply.type === "ready" || reply.session !== this.session) return;
    if (reply.type === "failed") {
      this.reopen();
      return;
    }
    if (reply.seq !== this.seq) return;
    this.apply(reply.update, () => {
      this.busy = false;
      this.send();
      this.options.onUpdated?.();
    });
  }

  /**
   * Puts an answer into the article: at once when it is a few blocks (a
   * keystroke's), else a batch of blocks at a time for about SLICE_MS a task
   * (a whole document's), the page taking input and painting between them.
   * `done` hears when the last block is in.
   */
  private apply(update: PreviewUpdate, done: () => void): void {
    const { article } = this.options;
    const gone = this.nodes.slice(update.from, update.from + update.remove);
    let headings = gone.some((nodes) =>
      nodes.some((n) => n instanceof Element && n.matches(HEADINGS)),
    );
    for (const nodes of gone) for (const node of nodes) topOf(node, article)?.remove();

    let before: Node | null = null;
    for (let k = update.from + update.remove; k < this.nodes.length && !before; k++)
      before = this.nodes[k]!.map((n) => topOf(n, article)).find((n) => n !== null) ?? null;

    const after = update.from + update.remove;
    if (update.shift !== 0) {
      for (let k = after; k < this.lines.length; k++) this.lines[k]! += update.shift;
      this.staleFrom = Math.min(this.staleFrom, update.from + update.blocks.length);
      this.scheduleLines();
    }
    const added: Node[][] = update.blocks.map(() => []);
    this.nodes.splice(update.from, update.remove, ...added);
    this.lines.splice(update.from, update.remove, ...update.blocks.map((b) => b.line));
    this.shown = null;

    // Each block parsed in a box of its own in a template's inert document,
    // which runs and loads nothing, then sanitized with the rest of its batch.
    const inert = document.createElement("template").content.ownerDocument;
    let next = 0;
    const batch = () => {
      const ready = inert.createElement("div");
      const end = Math.min(update.blocks.length, next + BATCH);
      for (let k = next; k < end; k++) {
        const box = inert.createElement("div");
        box.innerHTML = update.blocks[k]!.html;
        ready.append(box);
      }
      sanitizeChildren(ready, this.options.extended);
      if (this.options.images) prepareImages(ready, this.options.images);
      [...ready.children].forEach((box, i) => {
        const k = next + i;
        const line = String(update.blocks[k]!.line);
        for (const el of box.children) el.setAttribute("data-line", line);
        for (const heading of box.querySelectorAll(HEADINGS)) {
          headings = true;
          if (!heading.id) this.generated.add(heading);
        }
        const nodes = [...box.childNodes];
        added[k]!.push(...nodes);
        for (const node of nodes) article.insertBefore(document.adoptNode(node), before);
      });
      next = end;
      this.shown = null;
    };
    const finish = () => {
      this.inserting = null;
      if (headings) this.numberHeadings();
      done();
    };
    if (update.blocks.length <= BATCH) {
      batch();
      finish();
      return;
    }
    this.inserting = inSlices(batch, () => next < update.blocks.length, {
      scheduler: tasks,
      budget: () => SLICE_MS,
      onDone: finish,
    });
  }

  /** The moved blocks' `data-line` follows their lines, once the typing pauses. */
  private scheduleLines(): void {
    if (this.staleTimer !== null) clearTimeout(this.staleTimer);
    this.staleTimer = setTimeout(() => {
      this.staleTimer = null;
      for (let k = this.staleFrom; k < this.nodes.length; k++) {
        const line = String(this.lines[k]);
        for (const node of this.nodes[k]!)
          if (node instanceof Element) node.setAttribute("data-line", line);
      }
      this.staleFrom = Infinity;
    }, LINES_LATER_MS);
  }

  /**
   * Gives the headings the preview named their ids again, numbered over the
   * whole preview ("install", "install-1") as the rendered view numbers them.
   */
  private numberHeadings(): void {
    const slugger = new GithubSlugger();
    for (const heading of this.options.article.querySelectorAll(HEADINGS)) {
      const id = NAMED_PREFIX + slugger.slug(headingText(heading));
      // Only where it changes: every id written again would restyle the whole preview.
      if (this.generated.has(heading) && heading.id !== id) heading.id = id;
    }
  }
}
