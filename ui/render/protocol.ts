// Messages between the page and the Markdown render worker.
import type { CodeHighlight } from "../text/extras/highlight";
import type { HtmlDocument } from "./document";

export interface RenderRequest {
  readonly type: "render";
  readonly id: number;
  readonly text: string;
  /** Render with the extended renderer (the code-hosting sites' extras). */
  readonly extended?: boolean;
  /**
   * A long text's beginning may be answered first ("preview"), so the page
   * can show it while the rest renders.
   */
  readonly preview?: boolean;
}

export type RenderReply =
  | {
      readonly type: "rendered";
      readonly id: number;
      readonly doc: HtmlDocument;
      /** True when a "highlighted" reply for the same id follows. */
      readonly highlighting?: boolean;
    }
  /**
   * The beginning of a long text, rendered on its own (its code plain) before
   * its "rendered" reply; that reply's code is highlighted as far as the
   * beginning goes.
   */
  | { readonly type: "preview"; readonly id: number; readonly doc: HtmlDocument }
  /** The same document with its code highlighted, and the blocks that were. */
  | {
      readonly type: "highlighted";
      readonly id: number;
      readonly html: string;
      readonly blocks: readonly CodeHighlight[];
    }
  | { readonly type: "failed"; readonly id: number; readonly message: string }
  /** Sent once, when the worker's script has loaded and runs. */
  | { readonly type: "ready" };
