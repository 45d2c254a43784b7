import { describe, expect, it } from "vitest";
import { describeHtml as d } from "./document";
import type { RenderReply, RenderRequest } from "./protocol";
import {
  limitFor,
  MarkdownRenderer,
  renderLimitMs,
  RETIRE_AFTER,
  type RenderWorkerPort,
} from "./renderAsync";

/** A worker the test answers by hand, and a clock the test advances. */
function harness(limit = 2000) {
  const workers: (RenderWorkerPort & { requests: RenderRequest[]; terminated: boolean })[] = [];
  const timers: { fn: () => void; ms: number; cleared: boolean }[] = [];
  const renderer = new MarkdownRenderer({
    makeWorker: () => {
      const w = {
        requests: [] as RenderRequest[],
        terminated: false,
        onmessage: null,
        onerror: null,
        postMessage(r: RenderRequest) {
          this.requests.push(r);
        },
        terminate() {
          this.terminated = true;
        },
      } as RenderWorkerPort & { requests: RenderRequest[]; terminated: boolean };
      workers.push(w);
      return w;
    },
    limitMs: () => limit,
    setTimer: (fn, ms) => {
      const t = { fn, ms, cleared: false };
      timers.push(t);
      return t;
    },
    clearTimer: (t) => {
      (t as { cleared: boolean }).cleared = true;
    },
  });
  const reply = (w: RenderWorkerPort, r: RenderReply) => w.onmessage?.({ data: r });
  const expire = () => timers.filter((t) => !t.cleared).forEach((t) => t.fn());
  return { renderer, workers, timers, reply, expire };
}

describe("MarkdownRenderer", () => {
  it("answers the worker's HTML and keeps the worker for the next text", async () => {
    const h = harness();
    const first = h.renderer.render("# a");
    const w = h.workers[0]!;
    expect(w.requests).toEqual([{ type: "render", id: 1, text: "# a" }]);
    h.reply(w, { type: "rendered", id: 1, doc: d("<h1>a</h1>\n") });
    expect(await first).toEqual({ type: "rendered", doc: d("<h1>a</h1>\n") });
    expect(h.timers[0]).toMatchObject({ ms: 2000, cleared: true });

    const second = h.renderer.render("b");
    expect(h.workers).toHaveLength(1);
    h.reply(w, { type: "rendered", id: 2, doc: d("<p>b</p>\n") });
    expect(await second).toEqual({ type: "rendered", doc: d("<p>b</p>\n") });
    expect(w.terminated).toBe(false);
  });

  it("retires the worker after a large text and starts a fresh one for the next", async () => {
    const h = harness();
    const below = "a".repeat(RETIRE_AFTER - 1);
    const large = "a".repeat(RETIRE_AFTER);
    const first = h.renderer.render(below);
    h.reply(h.workers[0]!, { type: "rendered", id: 1, doc: d("<p>below</p>") });
    expect(await first).toEqual({ type: "rendered", doc: d("<p>below</p>") });
    expect(h.workers[0]!.terminated).toBe(false);

    const second = h.renderer.render(large);
    expect(h.workers).toHaveLength(1);
    h.reply(h.workers[0]!, { type: "rendered", id: 2, doc: d("<p>large</p>") });
    expect(await second).toEqual({ type: "rendered", doc: d("<p>large</p>") });
    expect(h.workers[0]!.terminated).toBe(true);

    const third = h.renderer.render("b");
    expect(h.workers).toHaveLength(2);
    expect(h.workers[1]!.requests).toEqual([{ type: "render", id: 3, text: "b" }]);
    h.reply(h.workers[1]!, { type: "rendered", id: 3, doc: d("<p>b</p>\n") });
    expect(await third).toEqual({ type: "rendered", doc: d("<p>b</p>\n") });
  });

  it("stops a render at its time limit: plain text, the worker terminated, a fresh one next", async () => {
    const h = harness();
    const slow = h.renderer.render("*a <b>");
    h.expire();
    expect(await slow).toEqual({
      type: "stopped",
      reason: "time limit reached",
    });
    expect(h.workers[0]!.terminated).toBe(true);
    // A late answer of the stopped worker changes nothing.
    h.reply(h.workers[0]!, { type: "rendered", id: 1, doc: d("late") });

    const next = h.renderer.render("ok");
    expect(h.workers).toHaveLength(2);
    h.reply(h.workers[1]!, { type: "rendered", id: 2, doc: d("<p>ok</p>\n") });
    expect(await next).toEqual({ type: "rendered", doc: d("<p>ok</p>\n") });
  });

  it("falls back to plain text when the renderer fails or the worker dies", async () => {
    const h = harness();
    const failed = h.renderer.render("> > >");
    h.reply(h.workers[0]!, { type: "failed", id: 1, message: "Maximum call stack size exceeded" });
    expect(await failed).toEqual({
      type: "stopped",
      reason: "Maximum call stack size exceeded",
    });
    expect(h.timers[0]!.cleared).toBe(true);

    const died = h.renderer.render("x");
    h.workers[0]!.onerror?.(new Event("error"));
    expect(await died).toMatchObject({ type: "stopped" });
    expect(h.workers[0]!.terminated).toBe(true);
  });

  it("says when the worker's script runs, or when the worker is gone", async () => {
    const h = harness();
    let ready = false;
    const waiting = h.renderer.ready().then(() => (ready = true));
    const w = h.workers[0]!;
    await Promise.resolve();
    expect(ready).toBe(false);
    // A render asked meanwhile waits in the worker's queue; "ready" answers no job.
    const job = h.renderer.render("a");
    h.reply(w, { type: "ready" });
    await waiting;
    expect(ready).toBe(true);
    h.reply(w, { type: "rendered", id: 1, doc: d("<p>a</p>\n") });
    expect(await job).toEqual({ type: "rendered", doc: d("<p>a</p>\n") });

    // A worker that fails to load ends the wait too, and so does one stopped.
    const failing = harness();
    const failed = failing.renderer.ready();
    failing.workers[0]!.onerror?.(new Event("error"));
    await failed;
    const disposed = harness();
    const gone = disposed.renderer.ready();
    disposed.renderer.dispose();
    await gone;
    expect(
      await new MarkdownRenderer({
        makeWorker: () => {
          throw new Error("SecurityError");
        },
      })
        .ready()
        .then(() => "resolved"),
    ).toBe("resolved");
  });

  it("falls back when no worker can be started", async () => {
    const renderer = new MarkdownRenderer({
      makeWorker: () => {
        throw new Error("SecurityError");
      },
    });
    expect(await renderer.render("a & b")).toMatchObject({
      type: "stopped",
    });
  });

  it("shares a render of the same text and supersedes a render of other text", async () => {
    const h = harness();
    const a1 = h.renderer.render("a");
    const a2 = h.renderer.render("a");
    expect(a2).toBe(a1);
    expect(h.workers[0]!.requests).toHaveLength(1);

    const b = h.renderer.render("b");
    expect(await a1).toEqual({ type: "superseded" });
    expect(h.workers[0]!.terminated).toBe(true);
    h.reply(h.workers[1]!, { type: "rendered", id: 2, doc: d("<p>b</p>\n") });
    expect(await b).toEqual({ type: "rendered", doc: d("<p>b</p>\n") });
  });

  it("ignores answers for other requests", async () => {
    const h = harness();
    const p = h.renderer.render("a");
    let settled = false;
    void p.then(() => (settled = true));
    h.reply(h.workers[0]!, { type: "rendered", id: 99, doc: d("wrong") });
    await Promise.resolve();
    expect(settled).toBe(false);
    h.reply(h.workers[0]!, { type: "rendered", id: 1, doc: d("right") });
    expect(await p).toEqual({ type: "rendered", doc: d("right") });
  });
});

describe("MarkdownRenderer previews", () => {
  const beginning = { ...d("<h1>a</h1>\n"), partial: true };

  it("asks for a preview only for a caller that listens, and hands it over before the whole", async () => {
    const h = harness();
    const plain = h.renderer.render("x");
    h.reply(h.workers[0]!, { type: "rendered", id: 1, doc: d("<p>x</p>\n") });
    await plain;
    const heard: unknown[] = [];
    const whole = h.renderer.render("# a\n\nrest", true, (doc) => heard.push(doc));
    expect(h.workers[0]!.requests).toEqual([
      { type: "render", id: 1, text: "x" },
      { type: "render", id: 2, text: "# a\n\nrest", extended: true, preview: true },
    ]);
    let done = false;
    void whole.then(() => (done = true));
    h.reply(h.workers[0]!, { type: "preview", id: 2, doc: beginning });
    // A second preview of the same render is no news.
    h.reply(h.workers[0]!, { type: "preview", id: 2, doc: d("<p>again</p>") });
    await Promise.resolve();
    expect(heard).toEqual([beginning]);
    expect(done).toBe(false);
    h.reply(h.workers[0]!, { type: "rendered", id: 2, doc: d("<h1>a</h1>\n<p>rest</p>\n") });
    expect(await whole).toEqual({ type: "rendered", doc: d("<h1>a</h1>\n<p>rest</p>\n") });
    expect(heard).toHaveLength(1);
  });

  it("gives a caller that joins the render the preview already answered", () => {
    const h = harness();
    const first: unknown[] = [];
    const later: unknown[] = [];
    void h.renderer.render("long", false, (doc) => first.push(doc));
    h.reply(h.workers[0]!, { type: "preview", id: 1, doc: beginning });
    void h.renderer.render("long", false, (doc) => later.push(doc));
    expect(first).toEqual([beginning]);
    expect(later).toEqual([beginning]);
    expect(h.workers[0]!.requests).toHaveLength(1);
  });

  it("drops the preview of a render that was superseded or not asked for one", async () => {
    const h = harness();
    const heard: unknown[] = [];
    const old = h.renderer.render("old", false, (doc) => heard.push(doc));
    const next = h.renderer.render("new");
    expect(await old).toEqual({ type: "superseded" });
    h.reply(h.workers[0]!, { type: "preview", id: 1, doc: beginning });
    h.reply(h.workers[1]!, { type: "preview", id: 2, doc: beginning });
    h.reply(h.workers[1]!, { type: "rendered", id: 2, doc: d("<p>new</p>\n") });
    expect(await next).toEqual({ type: "rendered", doc: d("<p>new</p>\n") });
    expect(heard).toEqual([]);
  });
});

describe("renderLimitMs", () => {
  it.each([
    [0, 4000],
    [1_000_000, 7000],
    [2_500_000, 11500],
    [10_000_000, 34000],
    // The ceiling: no text waits longer for its render than this.
    [12_000_000, 40000],
    [1_000_000_000, 40000],
  ])("gives %d characters %d ms", (length, ms) => {
    expect(renderLimitMs(length)).toBe(ms);
  });
});

describe("limitFor", () => {
  const set = (value: unknown) =>
    value === undefined
      ? delete (globalThis as Record<string, unknown>)["__ivrelRenderLimitMs"]
      : ((globalThis as Record<string, unknown>)["__ivrelRenderLimitMs"] = value);
  it.each([
    ["no override", undefined, 7000],
    ["a limit set", 5, 5],
  ])("with %s gives %d ms", (_name, override, ms) => {
    set(override);
    try {
      expect(limitFor("x".repeat(1_000_000))).toBe(ms);
    } finally {
      set(undefined);
    }
  });
});
