// Links between documents and the history they make, through the navigation
// flows over a plain store: what is read, where each document opens, and Back/Forward.
import { describe, expect, it } from "vitest";
import type { DocRef, LinkTarget } from "../../sources/types";
import { docRef, FakeSource } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import { Places } from "../places";
import { canGoBack, canGoForward } from "../store";
import type { PanePlaces } from "./deps";
import { createDocumentFlows } from "./documents";
import { createNavigationFlows } from "./navigation";

/** A source whose documents have places: links resolve to its files, other files go outside. */
class LinkedSource extends FakeSource {
  outside: string[] = [];
  refusal: string | null = null;
  docBase = (doc: DocRef) => `file://${doc.path}`;
  linkTarget = (_from: DocRef, url: string): Promise<LinkTarget> => {
    const path = decodeURIComponent(new URL(url).pathname);
    if (this.files.has(`ref:${path}`)) return Promise.resolve({ kind: "doc", doc: docRef(path) });
    if (path.endsWith(".pdf")) return Promise.resolve({ kind: "other" });
    return Promise.resolve({ kind: "missing", path });
  };
  openOutside = (url: string): Promise<void> => {
    this.outside.push(url);
    return this.refusal === null ? Promise.resolve() : Promise.reject(new Error(this.refusal));
  };
}

/** The pane as far as the flows see it: an offset, and the ids it can go to. */
class FakePane implements PanePlaces {
  top = 0;
  ids = new Set<string>();
  went: string[] = [];
  scrollTop = () => this.top;
  scrollTo = (top: number) => void (this.top = top);
  goTo = (fragment: string) => {
    if (!this.ids.has(fragment)) return false;
    this.went.push(fragment);
    this.top = 500;
    return true;
  };
}

function setup() {
  const pane = new FakePane();
  const places = new Places();
  const t = flowStore(new LinkedSource(), { storage: null, pane, places });
  const documents = createDocumentFlows(t.deps);
  const flows = { ...documents, ...createNavigationFlows(t.deps, documents) };
  const { fs, settle, asked } = t;
  /** What the view does when a document comes on show: where it puts the reader. */
  const arrive = () => {
    const s = t.state();
    const arrival = places.arrive(s.doc!, s.view);
    if (arrival === null) pane.top = 0;
    else if ("top" in arrival) pane.top = arrival.top;
    else if ("fragment" in arrival && !pane.goTo(arrival.fragment)) pane.top = 0;
    return arrival;
  };
  const ends = () => ({ back: canGoBack(t.state()), forward: canGoForward(t.state()) });
  return { fs, pane, flows, state: t.state, settle, arrive, ends, asked };
}

describe("links between documents", () => {
  it("opens a linked document at its fragment, and Back/Forward bring each back where it was left", async () => {
    const t = setup();
    const readme = t.fs.add("/d/README.md", "# Read me\n[g](sub/guide.md#second)\n");
    t.fs.add("/d/sub/guide.md", "# Guide\n## Second\n");
    t.flows.openDoc(readme);
    await t.settle();
    expect(t.arrive()).toBeNull();
    expect(t.ends()).toEqual({ back: false, forward: false });

    t.pane.top = 200;
    t.pane.ids = new Set(["second"]);
    t.flows.followLink({ type: "document", url: "file:///d/sub/guide.md", fragment: "second" });
    await t.settle();
    expect(t.state().doc?.path).toBe("/d/sub/guide.md");
    expect(t.arrive()).toEqual({ fragment: "second" });
    expect(t.pane.went).toEqual(["second"]);
    expect(t.ends()).toEqual({ back: true, forward: false });

    t.pane.top = 640;
    t.flows.back();
    await t.settle();
    expect(t.state().doc?.path).toBe("/d/README.md");
    expect(t.arrive()).toEqual({ top: 200 });
    expect(t.pane.top).toBe(200);
    expect(t.ends()).toEqual({ back: false, forward: true });

    t.flows.forward();
    await t.settle();
    expect(t.state().doc?.path).toBe("/d/sub/guide.md");
    expect(t.arrive()).toEqual({ top: 640 });
    expect(t.ends()).toEqual({ back: true, forward: false });
    expect(t.fs.calls.filter((c) => c[0] === "readDoc").map((c) => c[1])).toEqual([
      "/d/README.md",
      "/d/sub/guide.md",
      "/d/README.md",
      "/d/sub/guide.md",
    ]);
  });

  it("moves within the open document for its own headings, as history entries", async () => {
    const t = setup();
    const readme = t.fs.add("/d/README.md", "# A\n## Usage\n");
    t.flows.openDoc(readme);
    await t.settle();
    t.arrive();
    t.pane.ids = new Set(["usage"]);
    t.pane.top = 30;
    t.flows.followLink({ type: "fragment", id: "usage" });
    expect(t.pane.top).toBe(500);
    t.flows.followLink({ type: "fragment", id: "nowhere" });
    expect(t.ends()).toEqual({ back: true, forward: false });
    t.flows.back();
    expect(t.pane.top).toBe(30);
    expect(t.ends()).toEqual({ back: false, forward: true });
    t.flows.forward();
    expect(t.pane.top).toBe(500);
    // A link to the open document itself with a fragment moves too, reading nothing.
    t.flows.followLink({ type: "document", url: "file:///d/README.md", fragment: "usage" });
    await t.settle();
    expect(t.fs.calls.filter((c) => c[0] === "readDoc")).toHaveLength(1);
    expect(t.pane.went).toEqual(["usage", "usage"]);
  });

  it.each([
    [
      { type: "document", url: "file:///d/nope.md", fragment: null },
      { text: "No such document — /d/nope.md", tone: "warn" },
      [],
    ],
    [
      { type: "file", url: "file:///d/manual%20v2.pdf" },
      { text: "Opened manual v2.pdf with the desktop's application.", tone: "info" },
      ["file:///d/manual%20v2.pdf"],
    ],
    [
      { type: "document", url: "file:///d/spec.pdf", fragment: null },
      { text: "Opened spec.pdf with the desktop's application.", tone: "info" },
      ["file:///d/spec.pdf"],
    ],
  ] as const)("%j says %j", async (action, status, outside) => {
    const t = setup();
    t.flows.openDoc(t.fs.add("/d/README.md", "x"));
    await t.settle();
    t.flows.followLink(action);
    await t.settle();
    expect(t.state().status).toEqual(status);
    expect(t.fs.outside).toEqual(outside);
    expect(t.state().doc?.path).toBe("/d/README.md");
    expect(t.ends()).toEqual({ back: false, forward: false });
  });

  it("says why the desktop was not given a file, and asks before leaving unsaved edits", async () => {
    const t = setup();
    t.fs.add("/d/other.md", "o");
    t.flows.openDoc(t.fs.add("/d/README.md", "x"));
    await t.settle();
    t.fs.refusal = "it could run as a program";
    t.flows.followLink({ type: "file", url: "file:///d/run.sh" });
    await t.settle();
    expect(t.state().status).toEqual({
      text: "Not opened — run.sh: it could run as a program.",
      tone: "warn",
    });
    t.flows.edit();
    t.flows.input("changed");
    t.flows.followLink({ type: "document", url: "file:///d/other.md", fragment: null });
    await t.settle();
    expect(t.asked).toEqual(["Save changes to README.md?"]);
    // Cancelled: the edits stay on show, unsaved.
    expect(t.state().doc?.path).toBe("/d/README.md");
    expect(t.state().buffer).toBe("changed");
  });
});
