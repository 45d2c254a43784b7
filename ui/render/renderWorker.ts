// The Markdown render worker: renders off the page's thread, so the page can
// stop a render that takes too long (or overflows the stack) by terminating it.
// The extended renderer is part of the worker's own script, so the first
// render (the document the window starts with) waits for no further load;
// only its heavy extras (math, emoji names, highlighting) load when a text
// may use them.
import { renderMarkdownOrThrow } from "../text/markdown";
import { renderExtended } from "../text/extras/extended";
import { describeHtml } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null;
  postMessage(reply: RenderReply): void;
};

function message(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

async function renderWithExtras(id: number, text: string): Promise<void> {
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
    renderWithExtras(id, text).catch((err: unknown) =>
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

// The page may hold work of its own until the worker's script is in (loading
// it needs the page's thread): say so at once.
scope.postMessage({ type: "ready" });
