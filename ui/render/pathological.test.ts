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
  const chunk = outputs
    .flatMap((o) => ("output" in o ? o.output : []))
    .find((c) => c.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("no worker bundle");
  dir = mkdtempSync(join(tmpdir(), "ivrel-worker-"));
  const file = join(dir, "worker.mjs");
  writeFileSync(file, chunk.code);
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
