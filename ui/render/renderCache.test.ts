import { describe, expect, it } from "vitest";
import { describeHtml, type HtmlDocument } from "./document";
import type { RenderOutcome } from "./renderAsync";
import { RenderCache, type MarkdownRenderService } from "./renderCache";

/** A renderer whose answers the test gives, one pending render per text. */
function manualRenderer() {
  const pending: {
    text: string;
    answer: (o: RenderOutcome) => void;
    onPreview: ((doc: HtmlDocument) => void) | undefined;
  }[] = [];
  const service: MarkdownRenderService = {
    render: (text, _extended, onPreview) =>
      new Promise((answer) => {
        // A new text supersedes the one in flight, as the worker-backed renderer does.
        for (const p of pending.splice(0)) {
          if (p.text === text) pending.push(p);
          else p.answer({ type: "superseded" });
        }
        pending.push({ text, answer, onPreview });
      }),
  };
  const answer = (text: string, outcome: RenderOutcome) => {
    const i = pending.findIndex((p) => p.text === text);
    pending.splice(i, 1)[0]!.answer(outcome);
  };
  /** Answers the beginning of `text` to each of its renders that listens. */
  const preview = (text: string, doc: HtmlDocument) => {
    for (const p of pending) if (p.text === text) p.onPreview?.(doc);
  };
  return { service, pending, answer, preview };
}

const rendered = (html: string): RenderOutcome => ({ type: "rendered", doc: describeHtml(html) });
const A = { name: "a.md" };
const B = { name: "b.md" };

describe("RenderCache", () => {
  it("renders once per document and text, and serves the result to every caller", async () => {
    const r = manualRenderer();
    const cache = new RenderCache<object>(r.service);
    let heard = 0;
    cache.subscribe(() => heard++);
    const first = cache.render(A, "# a");
    const second = cache.render(A, "# a");
    expect(r.pending).toHaveLength(2);
    r.answer("# a", rendered("<h1>a</h1>"));
    r.answer("# a", rendered("<h1>a</h1>"));
    const [x, y] = await Promise.all([first, second]);
    expect(x).toBe(y);
    expect(x?.document).toMatchObject({ kind: "html", html: "<h1>a</h1>" });
    expect(heard).toBe(1);
    expect(await cache.render(A, "# a")).toBe(x);
    expect(r.pending).toHaveLength(0);
    expect(cache.get(A, "# a")).toBe(x);
    expect(cache.get(B, "# a")).toBeNull();
    expect(cache.get(A, "# b")).toBeNull();
  });

  it("keeps a stopped render as the text itself, with its reason", async () => {
    const r = manualRenderer();
    const cache = new RenderCache<object>(r.service);
    const p = cache.render(A, "> > x");
    r.answer("> > x", { type: "stopped", reason: "time limit reached" });
    expect(await p).toEqual({
      doc: A,
      text: "> > x",
      document: { kind: "plain", text: "> > x" },
      stopped: "time limit reached",
    });
  });

  it("answers null to a render that other text took the place of, and keeps the latest", async () => {
    const r = manualRenderer();
    const cache = new RenderCache<object>(r.service);
    const old = cache.render(A, "old");
    const next = cache.render(A, "new");
    expect(await old).toBeNull();
    r.answer("new", rendered("<p>new</p>"));
    expect((await next)?.text).toBe("new");
    expect(cache.latest()?.text).toBe("new");
  });
});

describe("RenderCache modes", () => {
  it("keys results by the rendering mode and asks the renderer for the mode", async () => {
    const asked: [string, boolean | undefined][] = [];
    const cache = new RenderCache<object>(
      {
        render: (text, extended) => {
          asked.push([text, extended]);
          return Promise.resolve(rendered(extended ? "<p>extended</p>" : "<p>standard</p>"));
        },
      },
      true,
    );
    let heard = 0;
    cache.subscribe(() => heard++);
    const on = await cache.render(A, "x");
    expect(on?.document).toMatchObject({ html: "<p>extended</p>" });
    cache.setExtended(false);
    expect(heard).toBe(2);
    expect(cache.get(A, "x")).toBeNull();
    expect((await cache.render(A, "x"))?.document).toMatchObject({ html: "<p>standard</p>" });
    cache.setExtended(false);
    expect(heard).toBe(3);
    expect(asked).toEqual([
      ["x", true],
      ["x", false],
    ]);
  });
});

describe("RenderCache previews", () => {
  const beginning: HtmlDocument = { ...describeHtml("<h1>long</h1>\n"), partial: true };
  const whole = describeHtml("<h1>long</h1>\n<p>rest</p>\n");

  it("keeps a long text's beginning for the view alone while the whole renders", async () => {
    const r = manualRenderer();
    const cache = new RenderCache<object>(r.service);
    let heard = 0;
    cache.subscribe(() => heard++);
    const done = cache.render(A, "long");
    r.preview("long", beginning);
    expect(heard).toBe(1);
    expect(cache.preview(A, "long")).toBe(beginning);
    expect([cache.preview(A, "other"), cache.preview(B, "long")]).toEqual([null, null]);
    // Nothing else takes the beginning for the document.
    expect(cache.get(A, "long")).toBeNull();
    expect(cache.latest()).toBeNull();

    r.answer("long", { type: "rendered", doc: whole });
    expect((await done)?.document).toBe(whole);
    expect(cache.preview(A, "long")).toBeNull();
    expect(heard).toBe(2);
  });

  it("drops the beginning of a text no longer wanted, or rendered in the other mode", async () => {
    const r = manualRenderer();
    const cache = new RenderCache<object>(r.service);
    const gone = cache.render(A, "long");
    const next = cache.render(B, "short");
    r.preview("long", beginning);
    expect(cache.preview(A, "long")).toBeNull();
    r.answer("short", rendered("<p>short</p>"));
    expect(await gone).toBeNull();
    await next;

    void cache.render(A, "long");
    r.preview("long", beginning);
    expect(cache.preview(A, "long")).toBe(beginning);
    cache.setExtended(true);
    expect(cache.preview(A, "long")).toBeNull();
  });

  it("takes the start's render of the first document over, beginning and rest", async () => {
    const r = manualRenderer();
    let rest: (o: RenderOutcome) => void = () => {};
    const cache = new RenderCache<object>(r.service, true, {
      rendered: null,
      preview: { doc: A, text: "long", document: beginning, rest: new Promise((o) => (rest = o)) },
    });
    expect(cache.preview(A, "long")).toBe(beginning);
    // The view asks for the text: it waits for the start's render, not a new one.
    const asked = cache.render(A, "long");
    expect(r.pending).toEqual([]);
    rest({ type: "rendered", doc: whole });
    expect((await asked)?.document).toBe(whole);
    expect(cache.preview(A, "long")).toBeNull();
    expect(r.pending).toEqual([]);
  });
});
