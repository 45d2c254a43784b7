// The output flows over a plain store: an export renders what is on show
// once, and a print waits for the whole document.
import { describe, expect, it } from "vitest";
import { deferred, FakeSource } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import type { FlowDeps } from "./deps";
import { createOutputFlows } from "./output";

function setup(extra: Partial<FlowDeps> = {}) {
  const t = flowStore(new FakeSource(), extra);
  /** `path` on show, as its read left it. */
  const show = (path: string, text: string) =>
    t.deps.dispatch({ type: "opened", doc: t.fs.add(path, text), text, version: null });
  return { ...t, show, flows: createOutputFlows(t.deps) };
}

describe("output flows", () => {
  it("exports the shown text once rendered, sharing the render the view already made", async () => {
    const t = setup();
    t.show("/d/a.md", "# A\n\n<img src=x onerror=alert(1)>\n");
    await t.flows.exportHtml();
    await t.flows.exportHtml();
    expect(t.renderer.texts).toEqual(["# A\n\n<img src=x onerror=alert(1)>\n"]);
    const html = t.fs.calls.at(-1)![2] as string;
    expect(html).toContain('<h1 id="a">A</h1>\n<img src="x">');
    expect(html).not.toContain("onerror");
    expect(t.state().status).toEqual({ text: "Export cancelled — nothing written.", tone: "info" });
  });

  it("exports nothing without a document, and says why an export failed", async () => {
    const t = setup();
    await t.flows.exportHtml();
    expect(t.fs.calls).toEqual([]);
    t.show("/d/n.txt", "notes");
    t.fs.exports.push(new Error("Permission denied"));
    await t.flows.exportHtml();
    expect(t.state().status).toEqual({ text: "Export failed — Permission denied", tone: "warn" });
  });

  it("prints once the whole document on show is laid out, and only with a document", async () => {
    const prints: string[] = [];
    const whole = deferred<void>();
    const t = setup({ print: () => void prints.push("print"), layOut: () => whole.promise });
    await t.flows.print();
    expect(prints).toEqual([]);
    t.show("/d/a.md", "# A\n");
    const printing = t.flows.print();
    await t.settle();
    expect(prints).toEqual([]);
    whole.resolve(undefined);
    await printing;
    expect(prints).toEqual(["print"]);
  });
});
