// Messages between the page and the Markdown render worker.
import type { CodeToColour } from "./codeColours";
import type { Definitions } from "../text/markdownBlocks";
import type { HtmlDocument } from "./document";

export type RenderRequest =
  | {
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
      /**
       * The text is one part of a longer one, rendered beside the others: the
       * worker answers its reference definitions first and renders once the
       * page sends those of the whole text. Only the first part's code is
       * highlighted ahead (it holds the document's first screens).
       */
      readonly part?: { readonly first: boolean };
      /**
       * The trust mark to write (see text/trustMarks.ts): the parts of one
       * text carry the same; else the worker's own.
       */
      readonly mark?: string;
    }
  /** The reference definitions of the whole text, for the part `id`. */
  | { readonly type: "definitions"; readonly id: number; readonly definitions: Definitions }
  /** Blocks of code to highlight, as the view shows them. */
  | { readonly type: "colour"; readonly id: number; readonly blocks: readonly CodeToColour[] }
  /** Extended Markdown is on: the highlighting loads now, ahead of the first document. */
  | { readonly type: "warm" };

export type RenderReply =
  /** The document, its code highlighted as far as its first screens go. */
  | { readonly type: "rendered"; readonly id: number; readonly doc: HtmlDocument }
  /** The beginning of a long text, rendered on its own before its "rendered" reply. */
  | { readonly type: "preview"; readonly id: number; readonly doc: HtmlDocument }
  /** The reference definitions of the part `id`. */
  | { readonly type: "definitions"; readonly id: number; readonly definitions: Definitions }
  /** The highlighted HTML of each block of a "colour" request; null for one left plain. */
  | { readonly type: "colours"; readonly id: number; readonly html: readonly (string | null)[] }
  | { readonly type: "failed"; readonly id: number; readonly message: string }
  /** Sent once, when the worker's script has loaded and runs. */
  | { readonly type: "ready" };
