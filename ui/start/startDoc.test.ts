import { describe, expect, it, vi } from "vitest";
import type { ReaderAction } from "../reader/store";
import { describeHtml } from "../render/document";
import type { MarkdownRenderService } from "../render/renderCache";
import type { RenderOutcome } from "../render/renderAsync";
import type { LaunchOpen } from "../shell/launch";
import type { LoadedDoc } from "../reader/outsideChanges";
import type { DocRef, FolderResult } from "../sources/types";
import { messages } from "../reader/status";
import { docRef, syncRenderer } from "../testing/fakeSource";
import { EMPTY_START, prepareStart, type Reopen, type StartDeps } from "./startDoc";

const folder: FolderResult = { root: "/notes", tree: [] };
const md = docRef("/d/a.md");
const txt = docRef("/d/b.txt");

/**
 * Deps whose loads answer from `files` (a string: the text; a promise: its
 * answer, whenever it comes; anything else: the refusal).
 */
function deps(files: Record<string, unknown> = {}, reopen?: StartDeps["reopen"]) {
  const renderer = syncRenderer(["stop me"]);
  const load = vi.fn((doc: DocRef) => {
    const f = files[doc.path];
    if (f instanceof Promise) return f as Promise<LoadedDoc>;
    return typeof f === "string"
      ? Promise.resolve({ text: f, version: "v-load" })
      : Promise.reject(f ?? "No such file or directory (os error 2)");
  });
  const d: StartDeps = reopen ? { renderer, load, reopen } : { renderer, load };
  return { d, renderer, load };
}

const kinds = (actions: readonly ReaderAction[]) => actions.map((a) => a.type);

describe("prepareStart", () => {
  it("opens what the host read, as a drop of the command line would", async () => {
    const cases: {
      name: string;
      launch: LaunchOpen;
      actions: ReaderAction[];
      rendered: string | null; // the rendered text, null for none
      loads: string[];
    }[] = [
      {
        name: "a Markdown document read by the host",
        launch: { drop: { docs: [md] }, read: { text: "# A", version: "v1" } },
        actions: [{ type: "opened", doc: md, text: "# A", version: "v1" }],
        rendered: "# A",
        loads: [],
      },
      {
        name: "a plain text is opened but not rendered",
        launch: { drop: { docs: [txt] }, read: { text: "plain", version: null } },
        actions: [{ type: "opened", doc: txt, text: "plain", version: null }],
        rendered: null,
        loads: [],
      },
      {
        name: "the host's refusal is the read's warning",
        launch: { drop: { docs: [md] }, read: { error: "not valid UTF-8" } },
        actions: [{ type: "readFailed", doc: md, reason: "not valid UTF-8" }],
        rendered: null,
        loads: [],
      },
      {
        name: "the folder first, then the first document",
        launch: { drop: { docs: [md, txt], folder }, read: { text: "# A", version: "v1" } },
        actions: [
          { type: "folderDropped", folder },
          { type: "opened", doc: md, text: "# A", version: "v1" },
        ],
        rendered: "# A",
        loads: [],
      },
      {
        name: "a folder alone opens nothing",
        launch: { drop: { docs: [], folder }, read: null },
        actions: [{ type: "folderDropped", folder }],
        rendered: null,
        loads: [],
      },
      {
        name: "a drop that yields nothing starts empty, without a warning",
        launch: { drop: { docs: [] }, read: null },
        actions: [],
        rendered: null,
        loads: [],
      },
      {
        name: "a document the host did not read is loaded here",
        launch: { drop: { docs: [md] }, read: null },
        actions: [{ type: "opened", doc: md, text: "# loaded", version: "v-load" }],
        rendered: "# loaded",
        loads: ["/d/a.md"],
      },
    ];
    for (const c of cases) {
      const { d, renderer, load } = deps({ "/d/a.md": "# loaded" });
      const start = await prepareStart(c.launch, d);
      expect(start.actions, c.name).toEqual(c.actions);
      expect(
        load.mock.calls.map(([doc]) => doc.path),
        c.name,
      ).toEqual(c.loads);
      expect(renderer.texts, c.name).toEqual(c.rendered === null ? [] : [c.rendered]);
      if (c.rendered === null) {
        expect(start.rendered, c.name).toBeNull();
      } else {
        expect(start.rendered?.doc, c.name).toBe(md);
        expect(start.rendered?.text, c.name).toBe(c.rendered);
        expect(start.rendered?.stopped, c.name).toBeNull();
        expect(start.rendered?.document.kind, c.name).toBe("html");
      }
    }
  });

  it("shows a stopped render as plain text with its warning", async () => {
    const { d } = deps();
    const start = await prepareStart(
      { drop: { docs: [md] }, read: { text: "stop me", version: "v1" } },
      d,
    );
    expect(start.actions).toEqual([
      { type: "opened", doc: md, text: "stop me", version: "v1" },
      { type: "say", status: messages.renderStopped() },
    ]);
    expect(start.rendered).toEqual({
      doc: md,
      text: "stop me",
      document: { kind: "plain", text: "stop me" },
      stopped: "test",
    });
  });

  it("leaves a superseded render to the view", async () => {
    const renderer: MarkdownRenderService = {
      render: (): Promise<RenderOutcome> => Promise.resolve({ type: "superseded" }),
    };
    const start = await prepareStart(
      { drop: { docs: [md] }, read: { text: "# A", version: "v1" } },
      { renderer, load: () => Promise.reject(new Error("not called")) },
    );
    expect(kinds(start.actions)).toEqual(["opened"]);
    expect(start.rendered).toBeNull();
  });

  it("shows a long document's beginning first, and hands on the rest and the highlighting", async () => {
    const beginning = { ...describeHtml("<h1>A</h1>\n"), partial: true };
    const whole = describeHtml("<h1>A</h1>\n<p>rest</p>\n");
    let answer: (o: RenderOutcome) => void = () => {};
    const rest = new Promise<RenderOutcome>((a) => (answer = a));
    const renderer: MarkdownRenderService = {
      render: (_text, _extended, onPreview) => {
        onPreview?.(beginning);
        return rest;
      },
    };
    const launch: LaunchOpen = {
      drop: { docs: [md] },
      read: { text: "# A\n\nrest", version: "v1" },
    };
    const start = await prepareStart(launch, { renderer, load: () => Promise.reject(new Error()) });
    expect(kinds(start.actions)).toEqual(["opened"]);
    expect(start.rendered).toBeNull();
    expect(start.preview).toMatchObject({ doc: md, text: "# A\n\nrest", document: beginning });
    answer({ type: "rendered", doc: whole });
    expect(await start.preview?.rest).toEqual({ type: "rendered", doc: whole });

    // A text that renders whole first.
    const done: MarkdownRenderService = {
      render: () => Promise.resolve({ type: "rendered", doc: whole }),
    };
    const short = await prepareStart(launch, {
      renderer: done,
      load: () => Promise.reject(new Error()),
    });
    expect(short.rendered?.document).toBe(whole);
    expect(short.preview).toBeUndefined();
  });

  it("without a launch, opens again what was open last, all of it or nothing", async () => {
    const none = deps();
    expect(await prepareStart(null, none.d)).toBe(EMPTY_START);
    expect(none.load).not.toHaveBeenCalled();

    const scan = (ref: string) =>
      ref === "/notes"
        ? Promise.resolve(folder)
        : ref === "/boom"
          ? Promise.reject(new Error("host"))
          : Promise.resolve(null);
    const again = (f: string | null, doc: DocRef | null): Reopen => ({ folder: f, doc, scan });
    const cases: {
      name: string;
      reopen: () => Promise<Reopen | null>;
      actions: ReaderAction[] | "empty";
      rendered: string | null;
    }[] = [
      {
        name: "nothing to open again",
        reopen: () => Promise.resolve(null),
        actions: "empty",
        rendered: null,
      },
      {
        name: "nothing named",
        reopen: () => Promise.resolve(again(null, null)),
        actions: "empty",
        rendered: null,
      },
      {
        name: "asking fails",
        reopen: () => Promise.reject(new Error("bridge")),
        actions: "empty",
        rendered: null,
      },
      {
        name: "the document",
        reopen: () => Promise.resolve(again(null, md)),
        actions: [{ type: "opened", doc: md, text: "# last", version: "v-load" }],
        rendered: "# last",
      },
      {
        name: "the folder, then the document",
        reopen: () => Promise.resolve(again("/notes", md)),
        actions: [
          { type: "folderOpened", folder },
          { type: "opened", doc: md, text: "# last", version: "v-load" },
        ],
        rendered: "# last",
      },
      {
        name: "the folder alone",
        reopen: () => Promise.resolve(again("/notes", null)),
        actions: [{ type: "folderOpened", folder }],
        rendered: null,
      },
      {
        name: "a folder gone",
        reopen: () => Promise.resolve(again("/gone", md)),
        actions: "empty",
        rendered: null,
      },
      {
        name: "a folder's scan fails",
        reopen: () => Promise.resolve(again("/boom", md)),
        actions: "empty",
        rendered: null,
      },
      {
        name: "a document gone",
        reopen: () => Promise.resolve(again("/notes", txt)),
        actions: "empty",
        rendered: null,
      },
    ];
    for (const c of cases) {
      const { d } = deps({ "/d/a.md": "# last" }, c.reopen);
      const start = await prepareStart(null, d);
      if (c.actions === "empty") expect(start, c.name).toBe(EMPTY_START);
      else expect(start.actions, c.name).toEqual(c.actions);
      expect(start.rendered?.text ?? null, c.name).toBe(c.rendered);
    }
  });

  it("starts empty when what it opens again takes too long", async () => {
    const stuck = new Promise<never>(() => {});
    const slow: Record<string, StartDeps["reopen"]> = {
      "asking for it": () => stuck,
      "reading the document": () =>
        Promise.resolve({ folder: null, doc: md, scan: () => Promise.resolve(null) }),
      "scanning the folder": () =>
        Promise.resolve({ folder: "/notes", doc: null, scan: () => stuck }),
    };
    for (const [name, reopen] of Object.entries(slow)) {
      const { d } = deps({ "/d/a.md": stuck }, reopen);
      expect(await prepareStart(null, { ...d, reopenWait: 20 }), name).toBe(EMPTY_START);
    }
  });
});
