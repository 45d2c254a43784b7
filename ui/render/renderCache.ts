// The reader window's one cache of rendered documents: the last result, by
// document and text, shared by the view and the export, so a text is never
// rendered twice for them and a view switch shows the result at once. The
// rendering mode (standard or extended Markdown) is part of the key. While a
// long text renders, the beginning the renderer answered first is
// kept for the view alone: everything else waits for the whole.
import type { HtmlDocument, RenderedDocument } from "./document";
import type { Colourer } from "./codeColours";
import type { PreviewListener, RenderOutcome } from "./renderAsync";

/** Renders Markdown without blocking the page; the worker-backed renderer in production. */
export interface MarkdownRenderService {
  render(text: string, extended?: boolean, onPreview?: PreviewListener): Promise<RenderOutcome>;
  /** Highlights blocks of code as a document's later parts come into sight (see CodeColours). */
  colour?: Colourer;
}

/** One rendered text of one document. */
export interface Rendered<D> {
  readonly doc: D;
  readonly text: string;
  /** The HTML document, or the text as it is when the render was stopped. */
  readonly document: RenderedDocument;
  /** Why the render was stopped; null when it completed. */
  readonly stopped: string | null;
}

/** The beginning of a long text, rendered ahead of the whole, and the whole's render on its way. */
export interface Preview<D> {
  readonly doc: D;
  readonly text: string;
  readonly document: HtmlDocument;
  readonly rest: Promise<RenderOutcome>;
}

/** How far the window's first document had rendered when the cache was made. */
export interface FirstRender<D> {
  /** Its render, done (rendered in the cache's starting mode). */
  readonly rendered: Rendered<D> | null;
  /** Instead of `rendered`: its beginning, while the whole renders. */
  readonly preview?: Preview<D> | null;
}

/**
 * The last rendered text. `D` is the document's handle, compared by identity.
 * Page thread only.
 */
export class RenderCache<D> {
  private last: Rendered<D> | null = null;
  private wanted: { readonly doc: D; readonly text: string } | null = null;
  private readonly listeners = new Set<() => void>();
  private mode: boolean;
  /** The mode `last` was rendered in. */
  private lastMode = false;
  /** The beginning of the wanted text, while its whole renders. */
  private previewed: {
    readonly doc: D;
    readonly text: string;
    readonly mode: boolean;
    readonly document: HtmlDocument;
  } | null = null;
  /** The first document's whole render, taken over from the start. */
  private adopted: {
    readonly doc: D;
    readonly text: string;
    readonly mode: boolean;
    readonly rest: Promise<RenderOutcome>;
  } | null = null;

  /**
   * `first`: the window's first document, rendered (or begun) in the mode
   * `extended` before the cache was made.
   */
  constructor(
    private readonly renderer: MarkdownRenderService,
    extended = false,
    first: FirstRender<D> | null = null,
  ) {
    this.mode = extended;
    this.last = first?.rendered ?? null;
    this.lastMode = extended;
    const preview = first?.preview;
    if (preview) {
      const { doc, text, document, rest } = preview;
      this.previewed = { doc, text, mode: extended, document };
      this.adopted = { doc, text, mode: extended, rest };
      void this.render(doc, text);
    }
  }

  /** Whether texts render as extended Markdown. */
  get extended(): boolean {
    return this.mode;
  }

  /** Switches the rendering mode; listeners hear of it, so views render again. */
  setExtended(extended: boolean): void {
    if (extended === this.mode) return;
    this.mode = extended;
    this.notify();
  }

  private notify(): void {
    for (const listener of this.listeners) listener();
  }

  /** The latest result, whatever it was rendered for. */
  latest(): Rendered<D> | null {
    return this.last;
  }

  /**
   * The beginning of `text` of `doc`, rendered ahead of the whole while the
   * whole renders: for the view alone, which has nothing of the document yet.
   */
  preview(doc: D, text: string): HtmlDocument | null {
    const p = this.previewed;
    return p?.doc === doc && p.text === text && p.mode === this.mode ? p.document : null;
  }

  /** The result for exactly `text` of `doc`, when it is the latest. */
  get(doc: D, text: string): Rendered<D> | null {
    const last = this.last;
    return last?.doc === doc && last.text === text && this.lastMode === this.mode ? last : null;
  }

  /**
   * The result for `text` of `doc`: the cached one, or a render (shared with a
   * render of the same text in flight). Null when a request for other text
   * took its place before it completed. A long text's beginning, when the
   * renderer answers it first, is the `preview` meanwhile.
   */
  async render(doc: D, text: string): Promise<Rendered<D> | null> {
    const cached = this.get(doc, text);
    if (cached) return cached;
    const extended = this.mode;
    const wanted = { doc, text };
    this.wanted = wanted;
    const onPreview = (document: HtmlDocument) => {
      if (this.wanted !== wanted || this.mode !== extended || this.get(doc, text)) return;
      this.previewed = { doc, text, mode: extended, document };
      this.notify();
    };
    for (;;) {
      // The start's render of this text, when it is that, is shared until it ends.
      const adopted = this.adopted;
      const started =
        adopted?.doc === doc && adopted.text === text && adopted.mode === extended
          ? adopted.rest
          : null;
      const outcome = await (started ?? this.renderer.render(text, extended, onPreview));
      if (started && this.adopted?.rest === started) this.adopted = null;
      if (this.mode !== extended) return null;
      if (this.wanted !== wanted && !(this.wanted?.doc === doc && this.wanted.text === text)) {
        return this.get(doc, text);
      }
      // Another caller's render of other text stopped this one; this text is still wanted.
      if (outcome.type === "superseded") continue;
      const result: Rendered<D> =
        outcome.type === "rendered"
          ? { doc, text, document: outcome.doc, stopped: null }
          : { doc, text, document: { kind: "plain", text }, stopped: outcome.reason };
      if (this.get(doc, text) === null) {
        this.last = result;
        this.lastMode = extended;
        this.previewed = null;
        this.notify();
      }
      return this.get(doc, text);
    }
  }

  /** Calls `listener` after each new result; answers the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
