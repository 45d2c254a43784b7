// Messages between the page and the Markdown render worker.

export interface RenderRequest {
  readonly type: "render";
  readonly id: number;
  readonly text: string;
}

export type RenderReply =
  | { readonly type: "rendered"; readonly id: number; readonly html: string }
  | { readonly type: "failed"; readonly id: number; readonly message: string };
