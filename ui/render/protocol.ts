// Messages between the page and the Markdown render worker.
import type { CodeHighlight } from "../text/extras/highlight";
import type { HtmlDocument } from "./document";

export interface RenderRequest {
  readonly type: "render";
  readonly id: number;
  readonly text: string;
  /** Render with the extended renderer (the code-hosting sites' extras). */
  readonly extended?: boolean;
}

export type RenderReply =
  | {
      readonly type: "rendered";
      readonly id: number;
      readonly doc: HtmlDocument;
      /** True when a "highlighted" reply for the same id follows. */
      readonly highlighting?: boolean;
    }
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
