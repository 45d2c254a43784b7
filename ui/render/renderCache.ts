// The reader window's one cache of rendered documents: the last result, by
// document and text, shared by the view and the export, so a text is never
// rendered twice for them and a view switch shows the result at once. The
// rendering mode (standard or extended Markdown) is part of the key; an
// extended render's highlighted second answer replaces its first in place.
import type { HtmlDocument, RenderedDocument } from "./document";
import type { RenderOutcome } from "./renderAsync";

/** Renders Markdown without blocking the page; the worker-backed renderer in production. */
export interface MarkdownRenderService {
  render(text: string, extended?: boolean): Promise<RenderOutcome>;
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

  constructor(
    private readonly renderer: MarkdownRenderService,
    extended = false,
  ) {
    this.mode = extended;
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

  /** The result for exactly `text` of `doc`, when it is the latest. */
  get(doc: D, text: string): Rendered<D> | null {
    const last = this.last;
    return last?.doc === doc && last.text === text && this.lastMode === this.mode ? last : null;
  }

  /**
   * The result for `text` of `doc`: the cached one, or a render (shared with a
   * render of the same text in flight). Null when a request for other text
   * took its place before it completed.
   */
  async render(doc: D, text: string): Promise<Rendered<D> | null> {
    const cached = this.get(doc, text);
    if (cached) return cached;
    const extended = this.mode;
    const wanted = { doc, text };
    this.wanted = wanted;
    for (;;) {
      const outcome = await this.renderer.render(text, extended);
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
        this.notify();
        if (outcome.type === "rendered" && outcome.highlighted)
          this.follow(result, outcome.highlighted);
      }
      return this.get(doc, text);
    }
  }

  /** Puts the highlighted answer in `first`'s place, when `first` is still the latest. */
  private follow(first: Rendered<D>, highlighted: Promise<HtmlDocument | null>): void {
    void highlighted.then((doc) => {
      if (!doc || this.last !== first) return;
      this.last = { ...first, document: doc };
      this.notify();
    });
  }

  /** Calls `listener` after each new result; answers the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
