import { describe, expect, it } from "vitest";
import { describeHtml } from "./document";
import type { RenderOutcome } from "./renderAsync";
import { RenderCache, type MarkdownRenderService } from "./renderCache";

/** A renderer whose answers the test gives, one pending render per text. */
function manualRenderer() {
  const pending: { text: string; answer: (o: RenderOutcome) => void }[] = [];
  const service: MarkdownRenderService = {
    render: (text) =>
      new Promise((answer) => {
        // A new text supersedes the one in flight, as the worker-backed renderer does.
        for (const p of pending.splice(0)) {
          if (p.text === text) pending.push(p);
          else p.answer({ type: "superseded" });
        }
        pending.push({ text, answer });
      }),
  };
  const answer = (text: string, outcome: RenderOutcome) => {
    const i = pending.findIndex((p) => p.text === text);
    pending.splice(i, 1)[0]!.answer(outcome);
  };
  return { service, pending, answer };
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
