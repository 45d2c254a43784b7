// The view flows over a plain store: the switches the reader keeps are
// stored as they change, and each says what it did where it is not seen.
import { describe, expect, it } from "vitest";
import { readExtended } from "../../platform/prefs";
import { RenderCache } from "../../render/renderCache";
import type { DocRef } from "../../sources/types";
import { FakeSource, syncRenderer } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import type { FlowDeps } from "./deps";
import { createViewFlows } from "./view";

function setup(extra: Partial<FlowDeps> = {}) {
  const t = flowStore(new FakeSource(), extra);
  return { ...t, flows: createViewFlows(t.deps) };
}

describe("view flows", () => {
  it("zooms within bounds and stores each step", () => {
    const t = setup();
    t.flows.zoomBy("in");
    t.flows.zoomBy("in");
    expect(t.state().zoom).toBe(120);
    expect(t.stored.get("ivrel:zoom")).toBe("120");
    t.flows.zoomBy("reset");
    expect(t.state().zoom).toBe(100);
  });

  it("switches the rendering mode, remembers it and says so", () => {
    const cache = new RenderCache<DocRef>(syncRenderer(), true);
    const t = setup({ cache });
    t.flows.toggleExtended();
    expect([cache.extended, t.stored.get("ivrel:extendedMarkdown"), t.state().status.text]).toEqual(
      [false, "off", "Extended Markdown off — standard rendering."],
    );
    expect(readExtended({ getItem: (k) => t.stored.get(k) ?? null, setItem: () => {} })).toBe(
      false,
    );
    t.flows.toggleExtended();
    expect([cache.extended, t.stored.get("ivrel:extendedMarkdown"), t.state().status.text]).toEqual(
      [true, "on", "Extended Markdown on."],
    );
    expect(readExtended(null)).toBe(true);
  });

  it("turns single keys on or off once, remembered and said", () => {
    const t = setup();
    t.flows.setSingleKeys(true);
    expect([t.stored.size, t.state().status.text]).toEqual([
      0,
      "Open a file, a folder, or drop one anywhere.",
    ]);
    t.flows.setSingleKeys(false);
    expect([t.state().singleKeys, t.stored.get("ivrel:singleKeys")]).toEqual([false, "false"]);
    expect(t.state().status.text).toBe("Single-key navigation off.");
  });
});
