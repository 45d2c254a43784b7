// The Markdown render worker: renders off the page's thread, so the page can
// stop a render that takes too long (or overflows the stack) by terminating it.
// The extended renderer is loaded the first time a text asks for it.
import { renderMarkdownOrThrow } from "../text/markdown";
import { describeHtml } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null;
  postMessage(reply: RenderReply): void;
};

function message(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

async function renderExtended(id: number, text: string): Promise<void> {
  const { renderExtended } = await import("../text/extras/extended");
  const first = await renderExtended(text);
  const doc = { ...describeHtml(first.html), extended: true };
  scope.postMessage({ type: "rendered", id, doc, highlighting: first.highlight !== null });
  if (!first.highlight) return;
  const { html, blocks } = await first.highlight();
  scope.postMessage({ type: "highlighted", id, html, blocks });
}

scope.onmessage = (event) => {
  const { id, text, extended } = event.data;
  if (extended) {
    renderExtended(id, text).catch((err: unknown) =>
      scope.postMessage({ type: "failed", id, message: message(err) }),
    );
    return;
  }
  try {
    const doc = describeHtml(renderMarkdownOrThrow(text));
    scope.postMessage({ type: "rendered", id, doc });
  } catch (err) {
    scope.postMessage({ type: "failed", id, message: message(err) });
  }
};
