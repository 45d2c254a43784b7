// The preview's worker: holds the edited document's blocks (previewDocument)
// and renders the ones each change touches, with the renderer the rendered
// view uses: the UI's configured marked, or the extended renderer with the
// extras the document uses (loaded as it comes to use them; footnotes, which
// number across the whole document, render it whole after each change).
// Requests are taken one at a time, in order.
import { ChangeSet } from "@codemirror/state";
import { markedWith } from "../../text/markdown";
import { plainCode, recordCode, type RecordedCode } from "../../text/extras/codeBlocks";
import { detectExtras, NO_EXTRAS, usesAny, type ExtrasUse } from "../../text/extras/detect";
import { extensionsFor, loadHighlighting } from "../../text/extras/extended";
import { frontMatterHtml, splitFrontMatter } from "../../text/frontMatter";
import { blockRenderer } from "./blockRenderer";
import { PreviewDocument, type BlockRenderer, type FrontMatter } from "./previewDocument";
import type { PreviewReply, PreviewRequest } from "./protocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PreviewRequest>) => void) | null;
  postMessage(reply: PreviewReply): void;
};

/** Highlighting per changed block may take this long before the rest stays plain. */
const HIGHLIGHT_BUDGET_MS = 50;

type Highlighting = Awaited<ReturnType<typeof loadHighlighting>>;

/** The renderer for a session, and what it was made for. */
interface Setup {
  readonly extended: boolean;
  readonly use: ExtrasUse;
  readonly preview: PreviewDocument;
}

/** The YAML reader, once a text has opened with "---" (what front matter opens with). */
let yaml: typeof import("js-yaml") | null = null;

/** The front matter as the rendered view shows it: a table of its keys and values. */
const frontMatter: FrontMatter = (text) => {
  const split = splitFrontMatter(text);
  const reader = yaml;
  if (split.yaml === null || !reader) return null;
  const html = frontMatterHtml(split.yaml, (source) =>
    reader.load(source, { schema: reader.FAILSAFE_SCHEMA }),
  );
  return html === null ? null : { length: text.length - split.body.length, html };
};

/** Loads the YAML reader where `start` (a text's first characters) may open front matter. */
async function readerFor(start: string): Promise<void> {
  if (!yaml && start.startsWith("---")) yaml = await import("js-yaml");
}

let session = -1;
let setup: Setup | null = null;
let work: Promise<void> = Promise.resolve();

function union(a: ExtrasUse, b: ExtrasUse): ExtrasUse {
  const out = { ...a };
  for (const key of Object.keys(b) as (keyof ExtrasUse)[]) out[key] = a[key] || b[key];
  return out;
}

function covers(a: ExtrasUse, b: ExtrasUse): boolean {
  return (Object.keys(b) as (keyof ExtrasUse)[]).every((key) => a[key] || !b[key]);
}

/** A block renderer for `use`: code that names a language comes highlighted once highlighting is in. */
async function rendererFor(extended: boolean, use: ExtrasUse): Promise<BlockRenderer> {
  if (!extended || !usesAny(use)) return blockRenderer(markedWith());
  const code: RecordedCode[] = [];
  const extensions = await extensionsFor(use);
  let highlighting: Highlighting | null = null;
  if (use.highlight) {
    extensions.unshift(recordCode(code));
    highlighting = await loadHighlighting();
  }
  const inner = blockRenderer(markedWith(...extensions));
  return {
    lex: inner.lex,
    render: (token) => {
      code.length = 0;
      const html = inner.render(token);
      if (!highlighting || code.length === 0) return html;
      return highlighting.highlightInto(html, code, HIGHLIGHT_BUDGET_MS, plainCode).html;
    },
  };
}

async function open(text: string, extended: boolean): Promise<void> {
  const use = extended ? detectExtras(text) : NO_EXTRAS;
  await readerFor(text.slice(0, 3));
  const renderer = await rendererFor(extended, use);
  setup = { extended, use, preview: new PreviewDocument(renderer, frontMatter) };
  scope.postMessage({ type: "update", session, seq: 0, update: setup.preview.open(text) });
}

async function edit(seq: number, json: unknown): Promise<void> {
  const current = setup;
  if (!current) return;
  const changes = ChangeSet.fromJSON(json);
  await readerFor(current.preview.start(changes, 3));
  // The inserted text may bring an extra the renderer lacks: a new renderer, the whole again.
  let inserted = "";
  changes.iterChanges((_fa, _ta, _fb, _tb, text) => (inserted += text.toString() + "\n"));
  const use = current.extended ? union(current.use, detectExtras(inserted)) : NO_EXTRAS;
  if (!covers(current.use, use) || use.footnotes) {
    const text = current.preview.text(changes);
    const renderer = await rendererFor(true, use);
    setup = { ...current, use, preview: new PreviewDocument(renderer, frontMatter) };
    scope.postMessage({ type: "update", session, seq, update: setup.preview.open(text) });
    return;
  }
  scope.postMessage({ type: "update", session, seq, update: current.preview.edit(changes) });
}

function message(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

scope.onmessage = (event) => {
  const request = event.data;
  work = work.then(async () => {
    if (request.type === "open") session = request.session;
    if (request.session !== session) return;
    const seq = request.type === "open" ? 0 : request.seq;
    try {
      if (request.type === "open") await open(request.text, request.extended);
      else await edit(request.seq, request.changes);
    } catch (err) {
      scope.postMessage({ type: "failed", session, seq, message: message(err) });
    }
  });
};

scope.postMessage({ type: "ready" });
