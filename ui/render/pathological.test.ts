// @vitest-environment node
// The real render worker, bundled as the app bundles it, on a real thread:
// hostile documents are stopped at the time limit from the calling thread,
// and ordinary documents still render.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { renderMarkdown } from "../text/markdown";
import { PREVIEW_FROM, PREVIEW_UNTIL } from "../text/preview";
import { describeHtml, type HtmlDocument } from "./document";
import { hostileDocuments } from "./hostile";
import type { RenderReply, RenderRequest } from "./protocol";
import { MarkdownRenderer, type RenderOutcome, type RenderWorkerPort } from "./renderAsync";
import { withoutMarks } from "./trustedPieces";

// Gives the bundled worker the `self` of a web worker on top of worker_threads.
const SHIM = `
const { parentPort, workerData } = require("node:worker_threads");
globalThis.self = globalThis;
globalThis.postMessage = (m) => parentPort.postMessage(m);
const early = [];
parentPort.on("message", (data) => (globalThis.onmessage ? globalThis.onmessage({ data }) : early.push(data)));
import(workerData.url).then(() => early.splice(0).forEach((data) => globalThis.onmessage({ data })));
`;

let dir = "";
let workerUrl = "";

beforeAll(async () => {
  const result = await build({
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: "ui/render/renderWorker.ts", formats: ["es"], fileName: "worker" },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  const files = outputs.flatMap((o) => ("output" in o ? o.output : []));
  const chunk = files.find((c) => c.type === "chunk" && c.isEntry);
  if (!chunk || chunk.type !== "chunk") throw new Error("no worker bundle");
  dir = mkdtempSync(join(tmpdir(), "ivrel-worker-"));
  // The chunks the worker loads on demand lie beside it, as in the app's bundle.
  for (const c of files) if (c.type === "chunk") writeFileSync(join(dir, c.fileName), c.code);
  const file = join(dir, chunk.fileName);
  workerUrl = pathToFileURL(file).href;
}, 60_000);

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/**
 * A rendered outcome's document with its trust marks left out, as the page's
 * sanitizer-judged runs and the renderer's own ones together make it.
 */
function unmarked(outcome: RenderOutcome): HtmlDocument {
  if (outcome.type !== "rendered") throw new Error(outcome.type);
  const { mark, ...doc } = outcome.doc;
  expect(mark).toMatch(/^<!--ivrel-[0-9a-f]{32}-->$/);
  return { ...doc, html: withoutMarks(doc.html, mark) };
}

function threadWorker(): RenderWorkerPort {
  const worker = new Worker(SHIM, { eval: true, workerData: { url: workerUrl } });
  const port: RenderWorkerPort = {
    onmessage: null,
    onerror: null,
    postMessage: (r: RenderRequest) => worker.postMessage(r),
    terminate: () => void worker.terminate(),
  };
  worker.on("message", (data: RenderReply) => port.onmessage?.({ data }));
  worker.on("error", (e) => port.onerror?.(e));
  return port;
}

describe("the render worker on a real thread", () => {
  it("renders an ordinary document exactly as renderMarkdown does", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const text = "# Notes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n\n<div>raw</div>\n";
    expect(unmarked(await renderer.render(text))).toEqual(describeHtml(renderMarkdown(text)));
    renderer.dispose();
  }, 30_000);

  // The hostile text's limit is none at all: the stop comes from this thread's
  // timer while the worker still works on the text, on any machine however
  // fast (a limit of some milliseconds would let a fast one finish first).
  it.each(hostileDocuments().map((c) => [c.name, c.text] as const))(
    "stops %s from this thread, and renders again after",
    async (_, text) => {
      expect(text.length).toBeLessThan(1_000_000);
      const renderer = new MarkdownRenderer({
        makeWorker: threadWorker,
        limitMs: (t) => (t.length < 100 ? 20_000 : 0),
      });
      expect(unmarked(await renderer.render("*warm*"))).toEqual(
        describeHtml("<p><em>warm</em></p>\n"),
      );
      expect(await renderer.render(text)).toMatchObject({ type: "stopped" });
      // The stopped worker is gone; a fresh one renders the next text.
      expect(unmarked(await renderer.render("*again*"))).toEqual(
        describeHtml("<p><em>again</em></p>\n"),
      );
      renderer.dispose();
    },
    30_000,
  );
});

describe("the extended render worker on a real thread", () => {
  it("answers the document at once, then its highlighted code", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const text = "> [!TIP]\n> x :tada: $a^2$ and[^1]\n\n```ts\nconst a = 1;\n```\n\n[^1]: n\n";
    const outcome = await renderer.render(text, true);
    if (outcome.type !== "rendered") throw new Error(outcome.type);
    expect(outcome.doc).toMatchObject({ extended: true });
    expect(outcome.doc.html).toContain('<div class="markdown-alert markdown-alert-tip">');
    expect(outcome.doc.html).toContain("🎉");
    expect(outcome.doc.html).toContain("<msup><mi>a</mi><mn>2</mn></msup>");
    expect(outcome.doc.html).not.toContain("hljs");
    const second = await outcome.highlighted;
    expect(second?.highlightOf).toBe(outcome.doc);
    expect(second?.html).toContain('<span class="hljs-keyword">const</span>');
    expect(second?.highlights).toHaveLength(1);
    renderer.dispose();
  }, 30_000);

  it.each(hostileDocuments().map((c) => [c.name, c.text] as const))(
    "stops %s with the extras on too",
    async (_, text) => {
      const renderer = new MarkdownRenderer({
        makeWorker: threadWorker,
        limitMs: (t) => (t.length < 100 ? 20_000 : 0),
      });
      expect(await renderer.render("*warm*", true)).toMatchObject({ type: "rendered" });
      const outcome = await renderer.render(text, true);
      renderer.dispose();
      expect(outcome).toMatchObject({ type: "stopped" });
    },
    30_000,
  );
});

describe("a long document's beginning first, from the real worker", () => {
  /** Sections of prose and code past the preview's threshold; the last block's code is "last = 1". */
  const long = (() => {
    const parts = ["# Long\n\nIntro.\n\n```js\nconst first = 1;\n```\n"];
    for (let i = 0; parts.join("\n").length < PREVIEW_FROM + 10_000; i++)
      parts.push(
        `## Part ${i}\n\n${"Some words of prose. ".repeat(40)}\n\n\`\`\`py\nx = ${i}\n\`\`\`\n`,
      );
    parts.push("## End\n\n```py\nlast = 1\n```\n");
    return parts.join("\n");
  })();
  const plain = (html: string) => html.replace(/<span class="hljs-[\w-]+">|<\/span>/g, "");

  it.each([false, true])(
    "answers the beginning, then the whole (extended: %s)",
    async (extended) => {
      const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
      const previews: HtmlDocument[] = [];
      const outcome = await renderer.render(long, extended, (doc) => previews.push(doc));
      if (outcome.type !== "rendered") throw new Error(outcome.type);
      expect(previews).toHaveLength(1);
      const beginning = previews[0]!;
      expect(beginning).toMatchObject({ partial: true });
      expect(beginning.html).toContain("Part 0");
      expect(beginning.html).not.toContain("End</h2>");
      expect(beginning.html.length).toBeLessThan(PREVIEW_UNTIL * 2);
      expect(beginning.html).not.toContain("hljs");
      // The whole begins as the beginning showed it.
      expect(plain(outcome.doc.html).startsWith(beginning.html)).toBe(true);
      if (!extended) {
        expect(unmarked(outcome)).toEqual(describeHtml(renderMarkdown(long)));
        expect(outcome.highlighted).toBeUndefined();
      } else {
        // The beginning's code is coloured in the first answer already, the rest in the second.
        expect(outcome.doc.html).toContain('<span class="hljs-keyword">const</span> first');
        expect(outcome.doc.html).toContain('<code class="language-py">last = 1\n</code>');
        const second = await outcome.highlighted;
        expect(second?.html).not.toContain('<code class="language-py">last = 1\n</code>');
        expect(plain(second?.html ?? "")).toBe(plain(outcome.doc.html));
      }
      renderer.dispose();
    },
    60_000,
  );

  it("renders a long text whole when no caller listens for its beginning", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const outcome = await renderer.render(long, true);
    if (outcome.type !== "rendered") throw new Error(outcome.type);
    expect(outcome.doc.html).not.toContain("hljs");
    expect(outcome.doc.partial).toBeUndefined();
    renderer.dispose();
  }, 60_000);
});
