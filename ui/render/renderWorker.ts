// The Markdown render worker: renders off the page's thread, so the page can
// stop a render that takes too long (or overflows the stack) by terminating it.
// The extended renderer is part of the worker's own script, so the first
// render (the document the window starts with) waits for no further load;
// only its heavy extras (math, emoji names, highlighting) load when a text
// may use them. Asked for a preview, it answers a long text's beginning
// first (see text/preview.ts), so the page shows it while the rest renders.
import { markedWith, renderWith } from "../text/markdown";
import { detectExtras } from "../text/extras/detect";
import { loadHighlighting, renderExtended } from "../text/extras/extended";
import { markdownSource, type MarkdownSource } from "../text/frontMatter";
import { previewEnd } from "../text/preview";
import { newTrustMark, trustMarks } from "../text/trustMarks";
import { describeHtml } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null;
  postMessage(reply: RenderReply): void;
};

/**
 * Where the renderer's own markup begins and ends in this worker's answers
 * (see trustMarks): the page sanitizes only what lies outside it.
 */
const mark = newTrustMark();
const marks = [trustMarks(mark)];
const standard = markedWith(...marks);

/** A described render, with the mark its HTML holds. */
function described(html: string) {
  return { ...describeHtml(html), mark };
}

function message(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

async function renderWithExtras(id: number, source: MarkdownSource, cut: number): Promise<void> {
  const { head, body } = source;
  // The beginning renders with the extras the whole text uses, so that it
  // shows as the whole will; its code goes plain, as a first answer's does.
  const use = detectExtras(body);
  // Code is coloured right after the first answer (or, for a long text, in
  // it): the load goes on while the text renders.
  if (use.highlight) void loadHighlighting().catch(() => {});
  let previewed = 0;
  if (cut < body.length) {
    const beginning = await renderExtended(body.slice(0, cut), use, marks);
    scope.postMessage({
      type: "preview",
      id,
      doc: { ...described(head + beginning.html), extended: true, partial: true },
    });
    previewed = beginning.codeBlocks;
  }
  const first = await renderExtended(body, use, marks);
  // The code the preview showed comes in colour with the first answer: the
  // whole's highlighting reaches the page only once a long document is all in.
  const html =
    previewed > 0 && first.highlight ? (await first.highlight(previewed)).html : first.html;
  const doc = { ...described(head + html), extended: true };
  scope.postMessage({ type: "rendered", id, doc, highlighting: first.highlight !== null });
  if (!first.highlight) return;
  const highlighted = await first.highlight();
  scope.postMessage({ type: "highlighted", id, ...highlighted, html: head + highlighted.html });
}

function renderStandard(id: number, source: MarkdownSource, cut: number): void {
  const { head, body } = source;
  if (cut < body.length) {
    const beginning = head + renderWith(standard, body.slice(0, cut));
    scope.postMessage({ type: "preview", id, doc: { ...described(beginning), partial: true } });
  }
  scope.postMessage({ type: "rendered", id, doc: described(head + renderWith(standard, body)) });
}

async function render(request: RenderRequest): Promise<void> {
  const { id, text, extended, preview } = request;
  // Front matter and a byte-order mark are no Markdown: they never reach the renderer.
  const source = await markdownSource(text);
  const cut = preview ? previewEnd(source.body) : source.body.length;
  if (extended) await renderWithExtras(id, source, cut);
  else renderStandard(id, source, cut);
}

scope.onmessage = (event) => {
  render(event.data).catch((err: unknown) =>
    scope.postMessage({ type: "failed", id: event.data.id, message: message(err) }),
  );
};

// The page may hold work of its own until the worker's script is in (loading
// it needs the page's thread): say so at once.
scope.postMessage({ type: "ready" });
