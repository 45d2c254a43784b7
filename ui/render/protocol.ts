// Messages between the page and the Markdown render worker.
import type { HtmlDocument } from "./document";

export interface RenderRequest {
  readonly type: "render";
  readonly id: number;
  readonly text: string;
}

export type RenderReply =
  | { readonly type: "rendered"; readonly id: number; readonly doc: HtmlDocument }
  | { readonly type: "failed"; readonly id: number; readonly message: string };
