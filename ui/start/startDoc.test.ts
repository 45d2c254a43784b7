import { describe, expect, it, vi } from "vitest";
import type { ReaderAction } from "../readerState";
import type { MarkdownRenderService } from "../render/renderCache";
import type { RenderOutcome } from "../render/renderAsync";
import type { LaunchOpen } from "../shell/launch";
import type { DocRef, FolderResult } from "../sources/types";
import { messages } from "../status";
import { docRef, syncRenderer } from "../testing/fakeSource";
import { EMPTY_START, prepareStart, type StartDeps } from "./startDoc";

const folder: FolderResult = { root: "/notes", tree: [] };
const md = docRef("/d/a.md");
const txt = docRef("/d/b.txt");

/** Deps whose loads answer from `files` (a string: the text; anything else: the refusal). */
function deps(files: Record<string, unknown> = {}, fallback?: () => DocRef | null) {
  const renderer = syncRenderer(["stop me"]);
  const load = vi.fn((doc: DocRef) => {
    const f = files[doc.path];
    return typeof f === "string"
      ? Promise.resolve({ text: f, version: "v-load" })
      : Promise.reject(f ?? "No such file or directory (os error 2)");
  });
  const d: StartDeps = fallback ? { renderer, load, fallback } : { renderer, load };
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

  it("without a launch, starts empty or opens the fallback the same way", async () => {
    const none = deps();
    expect(await prepareStart(null, none.d)).toBe(EMPTY_START);
    expect(none.load).not.toHaveBeenCalled();

    const nothing = deps({}, () => null);
    expect(await prepareStart(null, nothing.d)).toBe(EMPTY_START);

    const last = deps({ "/d/a.md": "# last" }, () => md);
    const start = await prepareStart(null, last.d);
    expect(start.actions).toEqual([{ type: "opened", doc: md, text: "# last", version: "v-load" }]);
    expect(start.rendered?.text).toBe("# last");

    const gone = deps({}, () => md);
    const failed = await prepareStart(null, gone.d);
    expect(failed.actions).toEqual([
      { type: "readFailed", doc: md, reason: "No such file or directory (os error 2)" },
    ]);
    expect(failed.rendered).toBeNull();
  });
});
