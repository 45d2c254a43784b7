// The flows over a plain store, without a page: what they ask the source and
// what the window's state becomes.
import { describe, expect, it } from "vitest";
import {
  initialReaderState,
  readerReducer,
  type ReaderAction,
  type ReaderState,
} from "../readerState";
import { RenderCache } from "../render/renderCache";
import type { DocRef } from "../sources/types";
import { FakeSource, syncRenderer } from "../testing/fakeSource";
import { readExtended } from "../prefs";
import { createReaderFlows } from "./flows";

function setup(confirmAnswers: boolean[] = []) {
  const fs = new FakeSource();
  const renderer = syncRenderer();
  const reduce = readerReducer("Ctrl+S");
  let state: ReaderState = initialReaderState({ theme: "dark", zoom: 100, treeW: 260 });
  const asked: string[] = [];
  const stored = new Map<string, string>();
  const flows = createReaderFlows({
    fs,
    cache: new RenderCache<DocRef>(renderer),
    current: () => state,
    dispatch: (action: ReaderAction) => (state = reduce(state, action)),
    themes: () => ({ customs: [], selectedId: "default", working: null }),
    confirm: (question) => {
      asked.push(question);
      return confirmAnswers.shift() ?? false;
    },
    storage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) },
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { fs, renderer, flows, state: () => state, asked, stored, settle };
}

describe("reader flows", () => {
  it("open, edit and save: the source is asked in order and the state follows", async () => {
    const t = setup();
    const doc = t.fs.add("/d/a.md", "# A\n");
    t.flows.openDoc(doc);
    await t.settle();
    expect(t.state()).toMatchObject({ doc, text: "# A\n", view: "rendered" });
    t.flows.edit();
    t.flows.input("# B\n");
    await t.flows.save();
    expect(t.fs.calls.map((c) => c.slice(0, 3))).toEqual([
      ["readDoc", "/d/a.md"],
      ["saveDoc", "/d/a.md", "# B\n"],
    ]);
    expect(t.state()).toMatchObject({ text: "# B\n", buffer: null });
    expect(t.state().status).toEqual({ text: "Saved — /d/a.md", tone: "ok" });
  });

  it("refuses to open another document over unsaved edits, asking nothing of the source", async () => {
    const t = setup();
    t.flows.openDoc(t.fs.add("/d/a.md", "a"));
    await t.settle();
    t.flows.edit();
    t.flows.input("changed");
    t.flows.openDoc(t.fs.add("/d/b.md", "b"));
    t.flows.openFile();
    await t.settle();
    expect(t.fs.calls).toEqual([["readDoc", "/d/a.md"]]);
    expect(t.state().status.text).toMatch(/^Unsaved changes — Save \(Ctrl\+S\)/);
  });

  it("exports the shown text once rendered, sharing the render the view already made", async () => {
    const t = setup();
    const doc = t.fs.add("/d/a.md", "# A\n\n<img src=x onerror=alert(1)>\n");
    t.flows.openDoc(doc);
    await t.settle();
    await t.flows.exportHtml();
    await t.flows.exportHtml();
    expect(t.renderer.texts).toEqual(["# A\n\n<img src=x onerror=alert(1)>\n"]);
    const html = t.fs.calls.at(-1)![2] as string;
    expect(html).toContain('<h1 id="a">A</h1>\n<img src="x">');
    expect(html).not.toContain("onerror");
    expect(t.state().status).toEqual({ text: "Export cancelled — nothing written.", tone: "info" });
  });

  it("zooms within bounds and stores each step", () => {
    const t = setup();
    t.flows.zoomBy("in");
    t.flows.zoomBy("in");
    expect(t.state().zoom).toBe(120);
    expect(t.stored.get("ivrel:zoom")).toBe("120");
    t.flows.zoomBy("reset");
    expect(t.state().zoom).toBe(100);
  });

  it("warns of a drop with nothing to open and opens the first document of one", async () => {
    const t = setup();
    t.flows.takeDrop({ docs: [] }, 1);
    expect(t.state().status.text).toBe("Nothing droppable — Ivrel reads .md and .txt files.");
    const doc = t.fs.add("/d/n.txt", "notes");
    t.flows.takeDrop({ docs: [doc] }, 1);
    await t.settle();
    expect(t.state()).toMatchObject({ doc, view: "raw" });
  });
});

describe("View ▸ Extended Markdown", () => {
  it("switches the rendering mode, remembers it and says so", () => {
    const t = setup();
    const cache = new RenderCache<DocRef>(syncRenderer(), true);
    const stored = new Map<string, string>();
    const said: string[] = [];
    const flowsSaying = createReaderFlows({
      fs: t.fs,
      cache,
      current: t.state,
      dispatch: (action) => {
        if (action.type === "say") said.push(action.status.text);
      },
      themes: () => ({ customs: [], selectedId: "default", working: null }),
      confirm: () => false,
      storage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) },
    });
    flowsSaying.toggleExtended();
    expect([cache.extended, stored.get("ivrel:extendedMarkdown"), said]).toEqual([
      false,
      "off",
      ["Extended Markdown off — standard rendering."],
    ]);
    expect(readExtended({ getItem: (k) => stored.get(k) ?? null, setItem: () => {} })).toBe(false);
    flowsSaying.toggleExtended();
    expect([cache.extended, stored.get("ivrel:extendedMarkdown"), said.at(-1)]).toEqual([
      true,
      "on",
      "Extended Markdown on.",
    ]);
    expect(readExtended(null)).toBe(true);
  });
});
