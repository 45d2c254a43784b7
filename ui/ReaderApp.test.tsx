import { fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { THEME_NOT_SAVED } from "./appearance/useThemes";
import { EXPORT_CSP } from "./export/buildExportHtml";
import { ReaderApp } from "./ReaderApp";
import { describeHtml } from "./render/document";
import type { RenderOutcome } from "./render/renderAsync";
import type { StartDoc } from "./start/startDoc";
import { renderMarkdown } from "./text/markdown";
import type { HostBridge } from "./sources/types";
import { deferred, FakeSource, syncRenderer } from "./testing/fakeSource";
import { PACKAGE_VERSION } from "./testing/packageVersion";
import {
  button,
  editorText,
  editorView,
  maybeButton,
  open,
  q,
  settle,
  setup,
  START,
  typeInEditor,
  status,
} from "./testing/readerHarness";

const NOT_UTF8 = ": not valid UTF-8 text — refusing to open it rather than garble it.";

const badges = () => [...document.querySelectorAll(".status .badge")].map((b) => b.textContent);
/** The toolbar's brand and buttons, in order. */
const toolbar = () =>
  [...document.querySelectorAll(".toolbar .brand, .toolbar button")].map((e) => e.textContent);
/** The question dialog on show. */
const dialog = () => screen.getByRole("dialog");
/** Answers the question on show with its button `label`. */
const answer = async (label: string) => {
  fireEvent.click(within(dialog()).getByRole("button", { name: label }));
  await settle();
};
/** Dispatches a key press on the window; answers whether its default action survived. */
const press = (key: string, mods: { ctrl?: boolean; meta?: boolean } = { ctrl: true }) =>
  fireEvent.keyDown(window, { key, ctrlKey: mods.ctrl ?? false, metaKey: mods.meta ?? false });

afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.removeAttribute("data-theme");
});

describe("start", () => {
  it("starts dark at zoom 100 with the start message, and stores the mode", () => {
    setup();
    expect(status()).toEqual([START, "info"]);
    expect(badges()).toEqual([]);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(localStorage.getItem("ivrel:theme")).toBe("dark");
    expect(q(".app")?.hasAttribute("data-dragging")).toBe(false);
    expect(toolbar()).toEqual(["📖 Ivrel", "Open file…", "Open folder…", "☀️"]);
    expect(q(".empty")?.textContent).toBe(
      "📖Drop a .md or .txt file anywhere in the window,or use Open file… above.",
    );
    expect(q(".empty p")?.innerHTML).toBe(
      "Drop a <code>.md</code> or <code>.txt</code> file anywhere in the window,<br>or use <b>Open file…</b> above.",
    );
  });

  it("shows the document it starts with in its first render, rendered before", () => {
    const fs = new FakeSource();
    const renderer = syncRenderer();
    const doc = fs.add("/d/a.md", "# A\n\nbody");
    const text = "# A\n\nbody";
    const start: StartDoc = {
      actions: [{ type: "opened", doc, text, version: "v1" }],
      rendered: {
        doc,
        text,
        document: describeHtml(renderMarkdown(text)),
        stopped: null,
      },
    };
    render(<ReaderApp fs={fs} renderer={renderer} start={start} />);
    expect(q(".empty")).toBeNull();
    expect(status()).toEqual(["/d/a.md", "info"]);
    expect(q("article.doc")).not.toBeNull();
    // The start's render is the one shown: nothing is rendered again or read.
    expect(renderer.texts).toEqual([]);
    expect(fs.calls).toEqual([]);
  });

  it("shows a long document's beginning first, its counts and outline only with the whole", async () => {
    const fs = new FakeSource();
    const renderer = syncRenderer();
    const text = "# A\n\nbody\n\n## B\n\nthe rest of it";
    const doc = fs.add("/d/a.md", text);
    const rest = deferred<RenderOutcome>();
    const start: StartDoc = {
      actions: [{ type: "opened", doc, text, version: "v1" }],
      rendered: null,
      preview: {
        doc,
        text,
        document: { ...describeHtml(renderMarkdown("# A\n\nbody\n")), partial: true },
        rest: rest.promise,
      },
    };
    render(<ReaderApp fs={fs} renderer={renderer} start={start} />);
    fireEvent.click(button("Outline"));
    await settle();
    const shown = () => q("article.doc")?.textContent?.replace(/\s+/g, " ").trim();
    expect(shown()).toBe("A body");
    expect(q(".status .counts")).toBeNull();
    expect(document.querySelectorAll(".outline li")).toHaveLength(0);

    rest.resolve({ type: "rendered", doc: describeHtml(renderMarkdown(text)) });
    await settle();
    expect(shown()).toBe("A body B the rest of it");
    expect(q(".status .counts")?.textContent).toBe("7 words · 1 min read");
    expect(document.querySelectorAll(".outline li")).toHaveLength(2);
    // The start's render is the one shown: nothing is rendered again.
    expect(renderer.texts).toEqual([]);
  });

  it.each([
    ["abc", 100, []],
    ["0", 100, []],
    ["30", 60, ["60%"]],
    ["500", 240, ["240%"]],
    ["95.5", 95.5, ["95.5%"]],
  ])("starts with stored zoom %j at %d", (stored, zoom, shown) => {
    localStorage.setItem("ivrel:zoom", stored);
    setup();
    expect(badges()).toEqual(shown);
    const pane = q("main.pane")!;
    expect(pane.style.fontSize).toBe(`${zoom}%`);
    expect(pane.style.getPropertyValue("--ivrel-zoom")).toBe(String(zoom / 100));
  });

  it("offers no Open folder where the source has none", () => {
    const fs = new FakeSource();
    delete fs.openFolder;
    setup(fs);
    expect(maybeButton("Open folder…")).toBeNull();
  });

  it.each([
    ["web", "Linux x86_64", `Ivrel v${PACKAGE_VERSION} · web`],
    ["native", "Linux x86_64", `Ivrel v${PACKAGE_VERSION} · Linux`],
    ["native", "MacIntel", `Ivrel v${PACKAGE_VERSION} · macOS`],
  ])("labels a %s source on %s as %j", (platform, navPlatform, label) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(navPlatform);
    const fs = new FakeSource();
    fs.platform = platform;
    setup(fs);
    expect(q(".version")?.textContent).toBe(label);
  });
});

describe("opening documents", () => {
  it.each([
    ["/d/notes.md", "rendered"],
    ["/d/NOTES.MD", "rendered"],
    ["/d/todo.txt", "raw"],
    ["/d/README", "raw"],
  ])("opens %s in the %s view with its path in the status line", async (path, view) => {
    const { fs } = setup();
    await open(fs, fs.add(path, "# Title\n\nbody <b>x</b>\n"));
    expect(status()).toEqual([path, "info"]);
    expect(q(`.seg button[data-on]`)?.textContent).toBe(view === "rendered" ? "Rendered" : "Raw");
    if (view === "rendered") {
      await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("Title"));
      expect(q("article.doc b")?.textContent).toBe("x");
    } else {
      expect(q("pre.raw")?.textContent).toBe("# Title\n\nbody <b>x</b>\n");
    }
  });

  it("shows a plain document in Rendered as escaped plain text", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/README", "a <b>c</b> & d"));
    fireEvent.click(button("Rendered"));
    await waitFor(() =>
      expect(q("article.doc pre.ivrel-plain")?.textContent).toBe("a <b>c</b> & d"),
    );
    expect(q("article.doc b")).toBeNull();
  });

  it("does nothing when the dialog is cancelled or fails", async () => {
    const { fs } = setup();
    fs.picks.push(null, new Error("dialog broke"));
    fireEvent.click(button("Open file…"));
    fireEvent.click(button("Open file…"));
    await settle();
    expect(fs.calls).toEqual([["openFile"], ["openFile"]]);
    expect(status()).toEqual([START, "info"]);
    expect(q(".empty")).not.toBeNull();
  });

  it.each([
    ["the host's invalid UTF-8", "not valid UTF-8", `bad.md${NOT_UTF8}`],
    [
      "the browser's invalid UTF-8",
      new (class extends Error {})("not valid UTF-8"),
      `bad.md${NOT_UTF8}`,
    ],
    [
      "a missing file",
      "No such file or directory (os error 2)",
      "bad.md: No such file or directory (os error 2)",
    ],
    ["a directory", "Is a directory (os error 21)", "bad.md: Is a directory (os error 21)"],
    [
      "a browser error",
      new DOMException("A requested file could not be found.", "NotFoundError"),
      "bad.md: A requested file could not be found.",
    ],
  ])("reports %s naming the document and keeps the previous one", async (_, reason, message) => {
    const { fs } = setup();
    await open(fs, fs.add("/d/good.txt", "kept"));
    fs.picks.push(fs.add("/d/bad.md", { fail: reason }));
    fireEvent.click(button("Open file…"));
    await waitFor(() => expect(status()).toEqual([message, "warn"]));
    expect(q("pre.raw")?.textContent).toBe("kept");
  });

  it("keeps the document whose read completes last when two opens overlap", async () => {
    const { fs } = setup();
    const slow = deferred<string>();
    fs.picks.push(fs.add("/d/slow.md", slow), fs.add("/d/fast.txt", "fast"));
    fireEvent.click(button("Open file…"));
    await waitFor(() => expect(fs.calls).toContainEqual(["readDoc", "/d/slow.md"]));
    fireEvent.click(button("Open file…"));
    await waitFor(() => expect(status()[0]).toBe("/d/fast.txt"));
    slow.resolve("# slow");
    await waitFor(() => expect(status()[0]).toBe("/d/slow.md"));
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("slow"));
  });
});

describe("editing and saving", () => {
  async function editing(text = "one") {
    const ctx = setup();
    const doc = ctx.fs.add("/d/a.txt", text);
    await open(ctx.fs, doc);
    fireEvent.click(button("Edit"));
    return { ...ctx, doc };
  }
  const type = (text: string) => typeInEditor(text);

  it("keeps the editing buttons in place in both views; Edit goes to Raw and starts clean", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    const rendered = toolbar();
    fireEvent.click(button("Raw"));
    expect(toolbar()).toEqual(rendered);
    fireEvent.click(button("Rendered"));
    expect([button("Save Ctrl+S").disabled, button("Cancel").disabled]).toEqual([true, true]);
    fireEvent.click(button("Edit"));
    expect(q(".seg button[data-on]")?.textContent).toBe("Raw");
    expect(button("Edit").disabled).toBe(true);
    expect(toolbar()).toEqual(rendered);
    await editorView();
    expect(editorText()).toBe("# a");
    expect(button("Save Ctrl+S").disabled).toBe(true);
    expect(button("Save Ctrl+S").className).toBe("primary");
    expect(badges()).toEqual(["editable"]);
  });

  it("saves the edited text, ends editing and reports the path", async () => {
    const { fs } = await editing();
    await type("two");
    expect(badges()).toEqual(["editable — Ctrl+S saves"]);
    expect(button("Save Ctrl+S").disabled).toBe(false);
    fireEvent.click(button("Save Ctrl+S"));
    await waitFor(() => expect(status()).toEqual(["Saved — /d/a.txt", "ok"]));
    expect(fs.calls.at(-1)).toEqual(["saveDoc", "/d/a.txt", "two"]);
    expect(q("pre.raw")?.textContent).toBe("two");
    expect(badges()).toEqual([]);
  });

  it("saves with Ctrl+S, also unchanged text, and suppresses the key's default", async () => {
    const { fs } = await editing();
    expect(press("s")).toBe(false);
    await waitFor(() => expect(status()).toEqual(["Saved — /d/a.txt", "ok"]));
    expect(fs.calls.at(-1)).toEqual(["saveDoc", "/d/a.txt", "one"]);
    expect(q(".editor")).toBeNull();
  });

  it("does nothing for Ctrl+S while not editing, but still suppresses the default", async () => {
    const { fs } = setup();
    expect(press("s")).toBe(false);
    await open(fs, fs.add("/d/a.txt", "x"));
    expect(press("s", { meta: true })).toBe(false);
    expect(press("S")).toBe(true);
    expect(press("s", {})).toBe(true);
    await settle();
    expect(fs.calls.filter((c) => c[0] === "saveDoc")).toEqual([]);
    expect(status()).toEqual(["/d/a.txt", "info"]);
  });

  it("reports a failed save and keeps the edit", async () => {
    const { fs } = await editing();
    await type("two");
    fs.saves.push(new Error("Permission denied (os error 13)"));
    press("s");
    await waitFor(() =>
      expect(status()).toEqual(["Save failed — Permission denied (os error 13)", "warn"]),
    );
    expect(editorText()).toBe("two");
    expect(badges()).toEqual(["editable — Ctrl+S saves"]);
  });

  it("stays dirty in the editor when the save fell back to a download", async () => {
    const { fs } = await editing();
    await type("two");
    fs.saves.push({ mode: "downloaded", name: "a.txt" });
    press("s");
    await waitFor(() =>
      expect(status()).toEqual([
        "This browser can't write the file in place — downloaded the edited copy as a.txt. The original is untouched.",
        "warn",
      ]),
    );
    expect(editorText()).toBe("two");
    expect(button("Save Ctrl+S").disabled).toBe(false);
  });

  it("keeps keystrokes typed while a save was in flight", async () => {
    const { fs } = await editing();
    await type("two");
    const pending = deferred<{ mode: "saved"; path: string }>();
    fs.saves.push(pending);
    press("s");
    await type("three");
    pending.resolve({ mode: "saved", path: "/d/a.txt" });
    await waitFor(() => expect(status()).toEqual(["Saved — /d/a.txt", "ok"]));
    expect(editorText()).toBe("three");
    expect(badges()).toEqual(["editable — Ctrl+S saves"]);
    fireEvent.click(button("Cancel"));
    await answer("Discard");
    // The saved text is what the document now holds.
    expect(q("pre.raw")?.textContent).toBe("two");
  });

  it("never lets a late save outcome touch another document", async () => {
    const { fs } = await editing();
    const pending = deferred<{ mode: "saved"; path: string }>();
    fs.saves.push(pending);
    press("s"); // unchanged buffer: clean, so another document may open
    await open(fs, fs.add("/d/b.txt", "bee"));
    pending.resolve({ mode: "saved", path: "/d/a.txt" });
    await settle();
    expect(status()).toEqual(["/d/b.txt", "info"]);
    expect(q("pre.raw")?.textContent).toBe("bee");
  });

  it("cancels with a message, also without changes", async () => {
    await editing();
    fireEvent.click(button("Cancel"));
    expect(status()).toEqual(["Edit cancelled — nothing written.", "info"]);
    fireEvent.click(button("Edit"));
    await type("changed");
    fireEvent.click(button("Cancel"));
    await settle();
    expect(dialog().getAttribute("aria-labelledby")).not.toBeNull();
    expect(screen.getByRole("dialog", { name: "Discard your edits to a.txt?" })).toBeTruthy();
    await answer("Keep Editing");
    expect(editorText()).toBe("changed");
    fireEvent.click(button("Cancel"));
    await settle();
    await answer("Discard");
    expect(status()).toEqual(["Edit cancelled — nothing written.", "info"]);
    expect(q("pre.raw")?.textContent).toBe("one");
  });

  it("previews the buffer in Rendered and returns to the editor in Raw", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# old"));
    fireEvent.click(button("Raw"));
    fireEvent.click(button("Edit"));
    await type("# new");
    fireEvent.click(button("Rendered"));
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("new"));
    expect(maybeButton("Save Ctrl+S")).not.toBeNull();
    fireEvent.click(button("Raw"));
    await editorView();
    expect(editorText()).toBe("# new");
  });

  it("shows ⌘S where the page runs on macOS", async () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    const { fs } = await editing();
    await type("two");
    expect(maybeButton("Save ⌘S")).not.toBeNull();
    expect(badges()).toEqual(["editable — ⌘S saves"]);
    fs.picks.push(fs.add("/d/b.md", "b"));
    fireEvent.click(button("Open file…"));
    await settle();
    expect(dialog().textContent).toContain("Opening b.md loses the edits that are not saved.");
    await answer("Cancel");
    expect(editorText()).toBe("two");
  });
});

describe("unsaved changes guard", () => {
  it.each([
    ["Save", "/d/b.txt", ["two"]],
    ["Discard", "/d/b.txt", []],
    ["Cancel", "/d/a.txt", []],
  ])(
    "asks before opening another document from the dialog while dirty: %s",
    async (label, shown, saved) => {
      const { fs } = setup();
      await open(fs, fs.add("/d/a.txt", "one"));
      fireEvent.click(button("Edit"));
      await typeInEditor("two");
      fs.picks.push(fs.add("/d/b.txt", "b"));
      fireEvent.click(button("Open file…"));
      await settle();
      expect(screen.getByRole("dialog", { name: "Save changes to a.txt?" })).toBeTruthy();
      await answer(label);
      await waitFor(() => expect(status()[0]).toBe(shown));
      expect(fs.calls.filter((c) => c[0] === "saveDoc").map((c) => c[2])).toEqual(saved);
      expect(editorText()).toBe(label === "Cancel" ? "two" : undefined);
    },
  );

  it("refuses a read that completes after the edits began", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.txt", "one"));
    const slow = deferred<string>();
    fs.picks.push(fs.add("/d/b.txt", slow));
    fireEvent.click(button("Open file…"));
    await waitFor(() => expect(fs.calls).toContainEqual(["readDoc", "/d/b.txt"]));
    fireEvent.click(button("Edit"));
    await typeInEditor("two");
    slow.resolve("bee");
    await waitFor(() => expect(status()[1]).toBe("warn"));
    expect(status()[0]).toBe(
      "Unsaved changes — Save (Ctrl+S) or Cancel the edit before opening another document.",
    );
    expect(editorText()).toBe("two");
  });

  it("opens another document over a clean edit", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.txt", "one"));
    fireEvent.click(button("Edit"));
    await open(fs, fs.add("/d/b.md", "# bee"));
    expect(button("Save Ctrl+S").disabled).toBe(true);
    expect(q(".editor")).toBeNull();
    expect(q(".seg button[data-on]")?.textContent).toBe("Rendered");
  });

  it("answers the host's close requests, asking in its dialog over unsaved edits", async () => {
    let request: (() => "close" | "asking") | null = null;
    const invoked: string[] = [];
    const bridge: HostBridge = {
      invoke: (name) => {
        invoked.push(name);
        return Promise.resolve(null);
      },
      transformCallback: () => 0,
      unregisterCallback: () => {},
      setCloseHandler: (fn) => {
        request = fn;
      },
    };
    window.__IVREL__ = bridge;
    try {
      const { fs } = setup();
      expect(request!()).toBe("close");
      await open(fs, fs.add("/d/a.txt", "one"));
      fireEvent.click(button("Edit"));
      expect(request!()).toBe("close");
      await typeInEditor("two");
      expect(request!()).toBe("asking");
      await settle();
      const dialog = screen.getByRole("dialog", { name: "Save changes to a.txt?" });
      expect(dialog.getAttribute("aria-modal")).toBe("true");
      expect(dialog.textContent).toContain(
        "Closing the window loses the edits that are not saved.",
      );
      await answer("Cancel");
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(invoked).not.toContain("shell:window.close");
      expect(request!()).toBe("asking");
      await settle();
      await answer("Discard");
      expect(invoked).toContain("shell:window.close");
    } finally {
      delete window.__IVREL__;
    }
  });
});

describe("closing", () => {
  it("asks before closing over unsaved edits, and closes once they are discarded", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.txt", "one"));
    fireEvent.click(button("Edit"));
    await typeInEditor("two");
    fireEvent.click(button("Close file"));
    await settle();
    expect(dialog().textContent).toContain(
      "Closing the document loses the edits that are not saved.",
    );
    await answer("Cancel");
    expect(editorText()).toBe("two");
    fireEvent.click(button("Close file"));
    await settle();
    await answer("Discard");
    expect(status()).toEqual([START, "info"]);
    expect(q(".empty")).not.toBeNull();
    expect(maybeButton("Close file")).toBeNull();
  });

  it("closes a clean edit silently", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.txt", "one"));
    fireEvent.click(button("Edit"));
    fireEvent.click(button("Close file"));
    expect(status()).toEqual([START, "info"]);
    expect(badges()).toEqual([]);
  });

  it("keeps folder and document independent", async () => {
    const { fs } = setup();
    fs.folders.push({ root: "notes", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(status()).toEqual(["Folder: notes", "info"]));
    expect(q(".toolbar [data-tip='Close the folder tree']")?.textContent).toBe("Close folder");

    await open(fs, fs.add("/d/a.md", "# a"));
    expect(q(".toolbar [data-tip='Close the folder tree']")).toBeNull();
    expect(button("Close file").dataset.tip).toBe("Close this document");
    fireEvent.click(button("Close file"));
    expect(status()).toEqual(["Folder: notes", "info"]);

    await open(fs, fs.add("/d/b.md", "# b"));
    fs.folders.push({ root: "other", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(status()).toEqual(["Folder: other", "info"]));
    expect(q("article.doc h1")?.textContent).toBe("b");
  });

  it("closes the folder back to the document's path or the start message", async () => {
    const { fs } = setup();
    fs.folders.push({ root: "notes", tree: [] }, { root: "notes", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(status()[0]).toBe("Folder: notes"));
    // The toolbar's, not the tree header's ✕ of the same name.
    const toolbar = within(q<HTMLElement>("header.toolbar")!);
    fireEvent.click(toolbar.getByRole("button", { name: "Close folder" }));
    expect(status()).toEqual([START, "info"]);
  });

  it("ignores a cancelled or failed folder dialog", async () => {
    const { fs } = setup();
    fs.folders.push(null, new Error("broken"));
    fireEvent.click(button("Open folder…"));
    fireEvent.click(button("Open folder…"));
    await settle();
    expect(status()).toEqual([START, "info"]);
  });
});

describe("export", () => {
  it.each([
    [{ mode: "saved", path: "/out/a.html" }, ["HTML written — /out/a.html", "ok"]],
    [{ mode: "downloaded", name: "a.html" }, ["HTML downloaded as a.html", "ok"]],
    [{ mode: "cancelled" }, ["Export cancelled — nothing written.", "info"]],
    [
      new Error("No space left on device (os error 28)"),
      ["Export failed — No space left on device (os error 28)", "warn"],
    ],
  ] as const)("reports the outcome %j", async (outcome, message) => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# Title"));
    fs.exports.push(outcome as never);
    fireEvent.click(button("Generate HTML"));
    await waitFor(() => expect(status()).toEqual(message));
  });

  it("exports the rendered edit buffer, whatever the view", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/plan.md", "# Old"));
    fireEvent.click(button("Raw"));
    fireEvent.click(button("Edit"));
    await typeInEditor("# New\n\n<b>x</b>");
    fireEvent.click(button("Generate HTML"));
    await waitFor(() => expect(fs.calls.at(-1)?.[0]).toBe("exportHtml"));
    const html = fs.calls.at(-1)![2] as string;
    expect(html).toMatch(
      /^<!doctype html>\n<!-- generated-from: \/d\/plan\.md · by Ivrel v0\.2\.6 · /,
    );
    expect(html).toContain("<title>plan.md</title>");
    expect(html).toContain('<h1 id="new">New</h1>\n<p><b>x</b></p>');
    expect(html).not.toContain("Old");
  });

  it("exports what the view keeps of a document's HTML, under a policy that runs nothing", async () => {
    const { fs } = setup();
    await open(
      fs,
      fs.add("/d/x.md", '# T\n\n<img src="a.png" onerror="alert(1)"><script>alert(2)</script>'),
    );
    fireEvent.click(button("Generate HTML"));
    await waitFor(() => expect(fs.calls.at(-1)?.[0]).toBe("exportHtml"));
    const html = fs.calls.at(-1)![2] as string;
    expect(html).toContain('<p><img src="a.png"></p>');
    expect(html).not.toMatch(/onerror|<script|alert/);
    expect(html).toContain(`<meta http-equiv="Content-Security-Policy" content="${EXPORT_CSP}">`);
  });

  it("exports with the theme as it stands in the panel, tuned values included", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    fireEvent.click(button("Theme"));
    fireEvent.click(screen.getByRole("button", { name: "Parchment" }));
    fireEvent.input(screen.getByLabelText("Size 17px"), { target: { value: "20" } });
    fireEvent.click(button("Generate HTML"));
    await waitFor(() => expect(fs.calls.at(-1)?.[0]).toBe("exportHtml"));
    const html = fs.calls.at(-1)![2] as string;
    expect(html).toContain(
      `<!-- generated-from: /d/a.md · by Ivrel v${PACKAGE_VERSION} · theme: Parchment · `,
    );
    expect(html).toContain(
      "font-size: 20px; line-height: 1.7; color: #3d3427; background: #f6efdf;",
    );
  });

  it("exports a plain document as escaped text", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/n.txt", "a <b> & c"));
    fireEvent.click(button("Generate HTML"));
    await waitFor(() => expect(fs.calls.at(-1)?.[0]).toBe("exportHtml"));
    expect(fs.calls.at(-1)![2]).toContain('<pre class="ivrel-plain">a &lt;b&gt; &amp; c</pre>');
  });
});

describe("zoom and mode", () => {
  it.each([
    ["235", "=", "240", ["240%"]],
    ["240", "+", "240", ["240%"]],
    ["65", "-", "60", ["60%"]],
    ["60", "-", "60", ["60%"]],
    ["150", "0", "100", []],
    ["100", "=", "110", ["110%"]],
  ])("from %s, Ctrl+%s stores %s", (stored, key, next, shown) => {
    localStorage.setItem("ivrel:zoom", stored);
    setup();
    expect(press(key)).toBe(false);
    expect(localStorage.getItem("ivrel:zoom")).toBe(next);
    expect(badges()).toEqual(shown);
    expect(q("main.pane")?.style.fontSize).toBe(`${next}%`);
  });

  it("leaves unmodified and other keys alone", () => {
    setup();
    expect(press("=", {})).toBe(true);
    expect(press("b")).toBe(true);
    expect(localStorage.getItem("ivrel:zoom")).toBeNull();
  });

  it("flips between dark and light, and stores each change", () => {
    setup();
    // Named in words for assistive technology; the glyph is what shows.
    const toggle = button("Switch to light mode");
    expect(toggle.textContent).toBe("☀️");
    expect(toggle.dataset.tip).toBe("Switch to light mode");
    fireEvent.click(toggle);
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(localStorage.getItem("ivrel:theme")).toBe("light");
    expect(button("Switch to dark mode").textContent).toBe("🌙");
    expect(button("Switch to dark mode").dataset.tip).toBe("Switch to dark mode");
    fireEvent.click(button("Switch to dark mode"));
    expect(localStorage.getItem("ivrel:theme")).toBe("dark");
  });

  it("has the host's window follow the mode, from the start and on every flip", async () => {
    const calls: [string, unknown][] = [];
    window.__IVREL__ = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return name === "shell:window.setTheme" ? Promise.resolve(null) : Promise.reject("no");
      },
      transformCallback: () => 0,
      unregisterCallback: () => {},
      setCloseHandler: () => {},
    };
    try {
      localStorage.setItem("ivrel:theme", "light");
      setup();
      fireEvent.click(button("Switch to dark mode"));
      fireEvent.click(button("Switch to light mode"));
      await settle();
      expect(calls.filter(([name]) => name === "shell:window.setTheme")).toEqual([
        ["shell:window.setTheme", { theme: "light" }],
        ["shell:window.setTheme", { theme: "dark" }],
        ["shell:window.setTheme", { theme: "light" }],
      ]);
    } finally {
      delete window.__IVREL__;
    }
  });

  it("starts light when light was stored", () => {
    localStorage.setItem("ivrel:theme", "light");
    setup();
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(maybeButton("Switch to dark mode")?.textContent).toBe("🌙");
  });
});

describe("rendered view", () => {
  it("falls back to plain text with a warning when rendering is stopped", async () => {
    const fs = new FakeSource();
    setup(fs, syncRenderer(["> > > hostile"]));
    // Rendered before it shows, so the warning replaces the start message at once.
    fs.picks.push(fs.add("/d/h.md", "> > > hostile"));
    fireEvent.click(button("Open file…"));
    await waitFor(() =>
      expect(status()).toEqual([
        "Rendering stopped — this document is shown as plain text.",
        "warn",
      ]),
    );
    expect(q("article.doc pre.ivrel-plain")?.textContent).toBe("> > > hostile");
  });

  it("renders a text once while switching views", async () => {
    const { fs, renderer } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    await waitFor(() => expect(q("article.doc h1")).not.toBeNull());
    fireEvent.click(button("Raw"));
    expect(q("article.doc")).toBeNull();
    fireEvent.click(button("Rendered"));
    await waitFor(() => expect(q("article.doc h1")).not.toBeNull());
    expect(renderer.texts).toEqual(["# a"]);
  });

  it("is unthemed by default and themed by a stored preset", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    expect(button("Theme").hasAttribute("data-on")).toBe(false);
    expect(q(".doc-stage")?.className).toBe("doc-stage");
    expect(q(".doc-stage")?.getAttribute("style")).toBeNull();
  });

  it("styles the stage with the stored theme and names it on the Theme button", async () => {
    localStorage.setItem("ivrel:doc-theme", "parchment");
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    expect(maybeButton("Theme · Parchment")).not.toBeNull();
    const stage = q(".doc-stage")!;
    expect(stage.className).toBe("doc-stage themed");
    expect(stage.style.getPropertyValue("--doc-bg")).toBe("#f6efdf");
    expect(stage.style.getPropertyValue("--doc-base-size")).toBe("17px");
    fireEvent.click(button("Theme · Parchment"));
    expect(button("Theme · Parchment").hasAttribute("data-on")).toBe(true);
    expect(q("aside.theme-panel")).not.toBeNull();
    fireEvent.click(button("Close file"));
    await open(fs, fs.add("/d/b.md", "# b"));
    expect(q("aside.theme-panel")).toBeNull();
  });

  it("warns when the page cannot store a chosen theme, and keeps the theme for the page", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "# a"));
    fireEvent.click(button("Theme"));
    fireEvent.click(screen.getByRole("button", { name: "Terminal" }));
    expect(status()).toEqual([THEME_NOT_SAVED, "warn"]);
    expect(maybeButton("Theme · Terminal")).not.toBeNull();
    expect(q(".doc-stage")?.className).toBe("doc-stage themed");
    expect(q(".doc-stage")?.style.getPropertyValue("--doc-base-size")).toBe("15px");
    expect(localStorage.getItem("ivrel:doc-theme")).toBeNull();
  });

  it("opens external links outside, scrolls to fragments and ignores the rest", async () => {
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    const { fs } = setup();
    await open(
      fs,
      fs.add(
        "/d/a.md",
        '[out](https://example.com/x) [rel](other.md) [frag](#here)\n\n<h2 id="here">Here</h2>\n',
      ),
    );
    await waitFor(() => expect(q("article.doc a")).not.toBeNull());
    // The heading 300 px below the pane's top: the fragment brings it to the top.
    const heading = q("#user-content-here")!;
    vi.spyOn(heading, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 350, 100, 30));
    vi.spyOn(q("main.pane")!, "getBoundingClientRect").mockReturnValue(
      new DOMRect(0, 50, 800, 600),
    );
    const links = [...document.querySelectorAll("article.doc a")];
    expect(fireEvent.click(links[0]!)).toBe(false);
    expect(opened).toHaveBeenCalledWith("https://example.com/x", "_blank", "noopener");
    expect(fireEvent.click(links[1]!)).toBe(false);
    expect(q("main.pane")!.scrollTop).toBe(0);
    expect(fireEvent.click(links[2]!)).toBe(false);
    expect(q("main.pane")!.scrollTop).toBe(300);
    expect(document.activeElement).toBe(heading);
    expect(opened).toHaveBeenCalledTimes(1);
  });
});

describe("line endings", () => {
  it("keeps a CRLF document in CRLF through the editor, and clean after an undone change", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/win.txt", "one\r\ntwo\r\n"));
    fireEvent.click(button("Edit"));
    await typeInEditor("one\ntwo\nthree\n");
    expect(badges()).toEqual(["editable — Ctrl+S saves"]);
    await typeInEditor("one\ntwo\n");
    expect(badges()).toEqual(["editable"]);
    await typeInEditor("one\n2\n");
    press("s");
    await waitFor(() => expect(status()[1]).toBe("ok"));
    expect(fs.calls.at(-1)).toEqual(["saveDoc", "/d/win.txt", "one\r\n2\r\n"]);
  });

  it("shows a document without its byte-order mark and saves the mark back", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/marked.txt", "\uFEFFone\r\ntwo\r\n"));
    expect(q("pre.raw")!.textContent).toBe("one\r\ntwo\r\n");
    fireEvent.click(button("Edit"));
    await editorView();
    expect(editorText()).toBe("one\ntwo\n");
    await typeInEditor("one\ntwo\n");
    expect(badges()).toEqual(["editable"]);
    await typeInEditor("one\n2\n");
    press("s");
    await waitFor(() => expect(status()[1]).toBe("ok"));
    expect(fs.calls.at(-1)).toEqual(["saveDoc", "/d/marked.txt", "\uFEFFone\r\n2\r\n"]);
  });
});
