// The Markdown render worker: renders off the page's thread, so the page can
// stop a render that takes too long (or overflows the stack) by terminating it.
import { renderMarkdownOrThrow } from "../text/markdown";
import { describeHtml } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null;
  postMessage(reply: RenderReply): void;
};

scope.onmessage = (event) => {
  const { id, text } = event.data;
  try {
    scope.postMessage({ type: "rendered", id, doc: describeHtml(renderMarkdownOrThrow(text)) });
  } catch (err) {
    scope.postMessage({
      type: "failed",
      id,
      message: err instanceof Error ? err.message : String(err),
    });
  }
};
