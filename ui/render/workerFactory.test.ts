import { describe, expect, it } from "vitest";
import { describeHtml } from "./document";
import { MarkdownRenderer } from "./renderAsync";
import type { RenderReply, RenderRequest } from "./protocol";
import { portOf } from "./workerFactory";

/** A stand-in for a started Worker: the test says what it posts, and when. */
function fakeWorker() {
  const worker = {
    sent: [] as RenderRequest[],
    terminated: false,
    onmessage: null as ((event: MessageEvent<RenderReply>) => void) | null,
    onerror: null as ((event: ErrorEvent) => void) | null,
    postMessage(request: RenderRequest) {
      worker.sent.push(request);
    },
    terminate() {
      worker.terminated = true;
    },
    say(reply: RenderReply) {
      worker.onmessage?.({ data: reply } as MessageEvent<RenderReply>);
    },
    fail() {
      worker.onerror?.({ preventDefault() {} } as ErrorEvent);
    },
  };
  return worker;
}

describe("portOf", () => {
  it("keeps what a worker started ahead says until someone listens, then hands it over in order", async () => {
    const worker = fakeWorker();
    const port = portOf(worker as unknown as Worker);
    worker.say({ type: "ready" });
    worker.say({ type: "failed", id: 9, message: "early" });
    const heard: string[] = [];
    port.onmessage = (event) => heard.push(event.data.type);
    // Handed over after the listener's own turn, so its owner can note the port first.
    expect(heard).toEqual([]);
    worker.say({ type: "failed", id: 10, message: "later" });
    await Promise.resolve();
    expect(heard).toEqual(["ready", "failed", "failed"]);
    worker.say({ type: "ready" });
    expect(heard).toHaveLength(4);
  });

  it("keeps an early load failure for the first error listener", async () => {
    const worker = fakeWorker();
    const port = portOf(worker as unknown as Worker);
    worker.fail();
    let failures = 0;
    port.onerror = () => failures++;
    await Promise.resolve();
    expect(failures).toBe(1);
    port.postMessage({ type: "render", id: 1, text: "x" });
    port.terminate();
    expect(worker.sent).toHaveLength(1);
    expect(worker.terminated).toBe(true);
  });

  it("gives the renderer a worker that was ready before it was asked for", async () => {
    const worker = fakeWorker();
    const port = portOf(worker as unknown as Worker);
    worker.say({ type: "ready" });
    const renderer = new MarkdownRenderer({ makeWorker: () => port });
    renderer.warm();
    // A lost "ready" would leave this waiting for good.
    await renderer.ready();
    const outcome = renderer.render("# Hi");
    const request = worker.sent[0]!;
    if (request.type !== "render") throw new Error(request.type);
    expect(request).toMatchObject({ text: "# Hi" });
    const doc = describeHtml("<h1>Hi</h1>");
    worker.say({ type: "rendered", id: request.id, doc });
    await expect(outcome).resolves.toMatchObject({ type: "rendered", doc });
  });
});
