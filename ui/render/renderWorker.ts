// The Markdown render worker: renders off the page's thread, so the page can
// stop a render that takes too long (or overflows the stack) by terminating it.
// The extended renderer is part of the worker's own script, so the first
// render (the document the window starts with) waits for no further load;
// only its heavy extras (math, emoji names, highlighting) load when a text
// may use them, highlighting as soon as the page says extended Markdown is on.
// A document is answered block by block in runs (see document.ts), its code
// highlighted as far as its first screens go; the page asks for the rest of
// its code as it comes into view. Asked for a preview, the worker answers a
// long text's beginning first (see text/preview.ts); a part of a longer text
// answers its reference definitions first and renders with those of all parts.
import type { Token } from "marked";
import { markdownBlocks } from "../text/markdown";
import type { Definitions } from "../text/markdownBlocks";
import { plainCode } from "../text/extras/codeBlocks";
import { detectExtras, NO_EXTRAS, type ExtrasUse } from "../text/extras/detect";
import { extendedRun, loadHighlighting } from "../text/extras/extended";
import { markdownSource } from "../text/frontMatter";
import { previewEnd } from "../text/preview";
import { newTrustMark, trustRuns } from "../text/trustMarks";
import { describeBlocks, type HtmlDocument } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";

/** The code of a document's first this many characters of HTML comes highlighted in its answer. */
export const COLOURED_AHEAD = 64 * 1024;

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null;
  postMessage(reply: RenderReply): void;
};

/**
 * Where the renderer's own markup begins and ends in this worker's answers
 * (see trustMarks): the page sanitizes only what lies outside it. The parts of
 * one text carry the mark the page gives them, the same for all.
 */
const ownMark = newTrustMark();

function message(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** Parts waiting for the definitions of the whole text, by request. */
const waiting = new Map<number, (definitions: Definitions) => void>();

/**
 * The blocks of `text` rendered, with `mark` between the runs of the
 * renderer's own markup and the rest, and the code of the first
 * COLOURED_AHEAD characters of their HTML highlighted (those blocks are
 * judged by the page's sanitizer, highlighting being no markup of the
 * renderer's); for a part, with the definitions the page sends after this
 * part's own.
 */
async function renderBlocks(
  id: number,
  text: string,
  extended: boolean,
  use: ExtrasUse,
  mark: string,
  part: { readonly first: boolean } | null,
): Promise<string[]> {
  const { run, code } = extended
    ? await extendedRun(text, use)
    : { run: markdownBlocks(text), code: [] };
  let definitions: Definitions | undefined;
  if (part) {
    const answered = new Promise<Definitions>((resolve) => waiting.set(id, resolve));
    scope.postMessage({ type: "definitions", id, definitions: run.definitions });
    definitions = await answered;
  }
  const colouring = use.highlight && (!part || part.first);
  // Where each block's recorded code begins, and how far the HTML has come.
  const firstCode: number[] = [];
  let length = 0;
  const ahead = (token: Token) =>
    colouring && length < COLOURED_AHEAD && token.type === "code" && /\S/.test(token.lang ?? "");
  const before = trustRuns(mark, ahead);
  const blocks = run.render(
    definitions,
    () => firstCode.push(code.length),
    (token, html) => {
      const prefix = before(token);
      length += html.length;
      return prefix;
    },
  );
  if (code.length === 0 || !colouring) return blocks;
  const { highlightInto, HIGHLIGHT_BUDGET } = await loadHighlighting();
  let done = 0;
  for (let i = 0; i < blocks.length && done < COLOURED_AHEAD; i++) {
    done += blocks[i]!.length;
    // The recorded code as the text holds it, as the block's HTML is.
    const mine = code
      .slice(firstCode[i], firstCode[i + 1] ?? code.length)
      .map((c) => ({ ...c, text: run.restore(c.text), html: run.restore(c.html) }));
    if (mine.length > 0)
      blocks[i] = highlightInto(blocks[i]!, mine, HIGHLIGHT_BUDGET, plainCode).html;
  }
  return blocks;
}

function described(blocks: readonly string[], extended: boolean, mark: string): HtmlDocument {
  const doc = { ...describeBlocks(blocks, { extended, mark }), mark };
  return extended ? { ...doc, extended: true } : doc;
}

async function render(request: Extract<RenderRequest, { type: "render" }>): Promise<void> {
  const { id, preview, part } = request;
  const extended = request.extended === true;
  const mark = request.mark ?? ownMark;
  // Front matter and a byte-order mark are no Markdown: they never reach the renderer.
  const { head, body } = await markdownSource(request.text);
  const headBlocks = head ? [head] : [];
  // The beginning renders with the extras the whole text uses, so that it
  // shows as the whole will.
  const use = extended ? detectExtras(body) : NO_EXTRAS;
  // The load goes on while the text renders.
  if (use.highlight) void loadHighlighting().catch(() => {});
  const cut = preview && !part ? previewEnd(body) : body.length;
  if (cut < body.length) {
    const beginning = await renderBlocks(id, body.slice(0, cut), extended, use, mark, null);
    const doc = described([...headBlocks, ...beginning], extended, mark);
    scope.postMessage({ type: "preview", id, doc: { ...doc, partial: true } });
  }
  const blocks = await renderBlocks(id, body, extended, use, mark, part ?? null);
  scope.postMessage({
    type: "rendered",
    id,
    doc: described([...headBlocks, ...blocks], extended, mark),
  });
}

async function colour(request: Extract<RenderRequest, { type: "colour" }>): Promise<void> {
  const { colourBlocks } = await loadHighlighting();
  scope.postMessage({ type: "colours", id: request.id, html: colourBlocks(request.blocks) });
}

scope.onmessage = (event) => {
  const request = event.data;
  const fail = (err: unknown) =>
    scope.postMessage({
      type: "failed",
      id: "id" in request ? request.id : 0,
      message: message(err),
    });
  switch (request.type) {
    case "warm":
      void loadHighlighting().catch(() => {});
      return;
    case "render":
      render(request).catch(fail);
      return;
    case "definitions": {
      const go = waiting.get(request.id);
      waiting.delete(request.id);
      go?.(request.definitions);
      return;
    }
    case "colour":
      colour(request).catch(fail);
      return;
  }
};

// The page may hold work of its own until the worker's script is in (loading
// it needs the page's thread): say so at once.
scope.postMessage({ type: "ready" });
