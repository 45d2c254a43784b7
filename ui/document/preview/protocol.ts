// Messages between the page and the preview's worker. A session is one
// document in the preview: opened with its text, then changed by the editor's
// changes, each edit numbered; the worker answers every request in order.
import type { PreviewUpdate } from "./previewDocument";

export type PreviewRequest =
  /** A new session: the text, rendered whole. */
  | {
      readonly type: "open";
      readonly session: number;
      readonly text: string;
      readonly extended: boolean;
    }
  /** The editor's changes since the last request, as its change set's JSON. */
  | {
      readonly type: "edit";
      readonly session: number;
      readonly seq: number;
      readonly changes: unknown;
    };

export type PreviewReply =
  /** Sent once, when the worker's script runs. */
  | { readonly type: "ready" }
  /** What request `seq` of the session changed (0 for the opening). */
  | {
      readonly type: "update";
      readonly session: number;
      readonly seq: number;
      readonly update: PreviewUpdate;
    }
  /** Request `seq` failed: the preview shows what it showed before. */
  | {
      readonly type: "failed";
      readonly session: number;
      readonly seq: number;
      readonly message: string;
    };
