// @vitest-environment node
// The real render worker, bundled as the app bundles it, on a real thread:
// hostile documents are stopped at the time limit while the calling thread
// keeps running, and ordinary documents still render.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { renderMarkdown } from "../text/markdown";
import { describeHtml } from "./document";
import { hostileDocuments } from "./hostile";
import type { RenderReply, RenderRequest } from "./protocol";
import { MarkdownRenderer, type RenderWorkerPort } from "./renderAsync";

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
    expect(await renderer.render(text)).toEqual({
      type: "rendered",
      doc: describeHtml(renderMarkdown(text)),
    });
    renderer.dispose();
  }, 30_000);

  it.each(hostileDocuments().map((c) => [c.name, c.text] as const))(
    "stops %s while this thread runs on",
    async (_, text) => {
      expect(text.length).toBeLessThan(1_000_000);
      // A warm worker, so that only the hostile text itself can run out the limit.
      const renderer = new MarkdownRenderer({
        makeWorker: threadWorker,
        limitMs: (t) => (t.length < 100 ? 20_000 : 150),
      });
      expect(await renderer.render("*warm*")).toEqual({
        type: "rendered",
        doc: describeHtml("<p><em>warm</em></p>\n"),
      });
      let ticks = 0;
      const ticker = setInterval(() => ticks++, 10);
      const outcome = await renderer.render(text);
      clearInterval(ticker);
      renderer.dispose();
      expect(outcome).toMatchObject({ type: "stopped" });
      expect(ticks).toBeGreaterThan(3);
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
        limitMs: (t) => (t.length < 100 ? 20_000 : 150),
      });
      expect(await renderer.render("*warm*", true)).toMatchObject({ type: "rendered" });
      const outcome = await renderer.render(text, true);
      renderer.dispose();
      expect(outcome).toMatchObject({ type: "stopped" });
    },
    30_000,
  );
});
