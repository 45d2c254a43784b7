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
import { PART_MIN } from "./parts";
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
  // The layout is the chunks' business (see document.test.ts).
  const { mark, layout, ...doc } = outcome.doc;
  expect(mark).toMatch(/^<!--ivrel-[0-9a-f]{32}-->$/);
  expect(layout?.ends.at(-1)).toBe(doc.html.length);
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
  it("answers the document with its extras and its first screens' code highlighted", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const text = "> [!TIP]\n> x :tada: $a^2$ and[^1]\n\n```ts\nconst a = 1;\n```\n\n[^1]: n\n";
    const outcome = await renderer.render(text, true);
    if (outcome.type !== "rendered") throw new Error(outcome.type);
    expect(outcome.doc).toMatchObject({ extended: true });
    expect(outcome.doc.html).toContain('<div class="markdown-alert markdown-alert-tip">');
    expect(outcome.doc.html).toContain("🎉");
    expect(outcome.doc.html).toContain("<msup><mi>a</mi><mn>2</mn></msup>");
    expect(outcome.doc.html).toContain('<span class="hljs-keyword">const</span>');
    renderer.dispose();
  }, 30_000);

  it("highlights blocks of code when the view asks, and leaves unknown languages plain", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const html = await renderer.colour([
      { lang: "js", text: "let a = 1;\n" },
      { lang: "no-such-language", text: "x\n" },
    ]);
    expect(html?.[0]).toContain('<span class="hljs-keyword">let</span>');
    expect(html?.[1]).toBeNull();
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
      // The whole begins as the beginning showed it.
      expect(plain(outcome.doc.html).startsWith(plain(beginning.html))).toBe(true);
      if (!extended) {
        expect(unmarked(outcome)).toEqual(describeHtml(renderMarkdown(long)));
      } else {
        // The first screens' code comes coloured; the rest is left for the view to ask for.
        expect(outcome.doc.html).toContain('<span class="hljs-keyword">const</span> first');
        expect(outcome.doc.html).toContain('<code class="language-py">last = 1\n</code>');
      }
      renderer.dispose();
    },
    60_000,
  );

  it("renders a long text whole when no caller listens for its beginning", async () => {
    const renderer = new MarkdownRenderer({ makeWorker: threadWorker, limitMs: () => 20_000 });
    const outcome = await renderer.render(long, true);
    if (outcome.type !== "rendered") throw new Error(outcome.type);
    expect(outcome.doc.partial).toBeUndefined();
    renderer.dispose();
  }, 60_000);
});

describe("a long document in parts, each on a real thread of its own", () => {
  /**
   * Past four parts' length: prose, code, tables, headings repeated in every
   * part (their slugs numbered across the whole), and a reference defined
   * only at the end but used from the first section on.
   */
  const long = (() => {
    const parts = ["# Long\n\nSee [the guide][guide] first.\n"];
    for (let i = 0; parts.join("\n").length < 4 * PART_MIN + 20_000; i++) {
      parts.push(
        `## Install\n\n${"Words of prose with *emphasis*. ".repeat(30)}[guide][]\n\n` +
          `| a | b |\n|---|---|\n| ${i} | x |\n\n\`\`\`js\nlet n = ${i};\n\`\`\`\n`,
      );
    }
    parts.push("## End\n\n[guide]: https://example.com/guide\n");
    return parts.join("\n");
  })();
  const squeezed = (text: string) => text.replace(/\s+/g, " ");

  it.each([false, true])(
    "renders as it does in one piece (extended: %s)",
    async (extended) => {
      let made = 0;
      const counted = () => (made++, threadWorker());
      const one = new MarkdownRenderer({ makeWorker: threadWorker, cores: 1 });
      const many = new MarkdownRenderer({ makeWorker: counted, cores: 5 });
      const [whole, parts] = await Promise.all([
        one.render(long, extended),
        many.render(long, extended),
      ]);
      one.dispose();
      many.dispose();
      if (whole.type !== "rendered" || parts.type !== "rendered") throw new Error("not rendered");
      expect(made).toBe(4);
      // One mark for all the parts, and their runs of the renderer's own markup as the whole's.
      expect(parts.doc.mark).toMatch(/^<!--ivrel-[0-9a-f]{32}-->$/);
      const html = withoutMarks(parts.doc.html, parts.doc.mark);
      expect(html).toBe(withoutMarks(whole.doc.html, whole.doc.mark));
      expect(html).toContain('<a href="https://example.com/guide">guide</a>');
      expect(parts.doc.outline).toEqual(whole.doc.outline);
      expect(parts.doc.outline.at(-2)?.id).toMatch(/^install-\d+$/);
      expect(parts.doc.counts).toEqual(whole.doc.counts);
      expect(parts.doc.links).toEqual(whole.doc.links);
      expect(squeezed(parts.doc.layout!.text)).toBe(squeezed(whole.doc.layout!.text));
      expect(parts.doc.layout!.headingChunks).toHaveLength(parts.doc.outline.length);
    },
    60_000,
  );

  it("renders in one piece after all where raw HTML runs on across a cut", async () => {
    const open = `<div>\n\n${long}\n\n</div>\n`;
    const one = new MarkdownRenderer({ makeWorker: threadWorker, cores: 1 });
    const many = new MarkdownRenderer({ makeWorker: threadWorker, cores: 5 });
    const [whole, parts] = await Promise.all([one.render(open), many.render(open)]);
    one.dispose();
    many.dispose();
    if (whole.type !== "rendered" || parts.type !== "rendered") throw new Error("not rendered");
    expect(withoutMarks(parts.doc.html, parts.doc.mark)).toBe(
      withoutMarks(whole.doc.html, whole.doc.mark),
    );
    // The div holds everything: one run of blocks, never cut inside it.
    expect(parts.doc.layout!.ends).toEqual([parts.doc.html.length]);
  }, 60_000);
});
