import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { planDrop } from "./pageDrops";
import type { DocRef, DropResult, FolderResult } from "../sources/types";
import { docRef, FakeSource } from "../testing/fakeSource";
import {
  button,
  editorText,
  editTo,
  open,
  q,
  qa,
  setup,
  settle,
  START,
  status,
} from "../testing/readerHarness";

const folder: FolderResult = {
  root: "drop",
  tree: [
    {
      kind: "dir",
      name: "sub",
      path: "drop/sub",
      children: [{ kind: "file", name: "in.md", path: "drop/sub/in.md", ref: "r" }],
    },
  ],
};

const dragging = () => q(".app")!.hasAttribute("data-dragging");

/** A "dragleave" on the window with the given related target (none: the pointer left the page). */
const dragLeave = (relatedTarget: EventTarget | null) =>
  act(() => {
    window.dispatchEvent(new MouseEvent("dragleave", { relatedTarget }));
  });

/** A page drop carrying `items` transferred items, answered by the source with `result`. */
function drop(fs: FakeSource, result: DropResult | Error, items: number) {
  fs.drops.push(result);
  return fireEvent.drop(window, { dataTransfer: { items: Array.from({ length: items }) } });
}

/** Adds readable documents to the source and answers their refs. */
const docs = (fs: FakeSource, ...paths: string[]): DocRef[] =>
  paths.map((p) => fs.add(p, p.endsWith(".md") ? `# ${p}` : p));

describe("planDrop", () => {
  const a = docRef("/a.md");
  const b = docRef("/b.md");
  it.each([
    [
      "two documents open the first",
      { docs: [a, b] },
      2,
      { folder: undefined, open: a, warn: false },
    ],
    ["folder and document: both", { docs: [b], folder }, 2, { folder, open: b, warn: false }],
    ["a folder alone", { docs: [], folder }, 1, { folder, open: undefined, warn: false }],
    [
      "a page drop of nothing usable warns",
      { docs: [] },
      1,
      { folder: undefined, open: undefined, warn: true },
    ],
    [
      "a drop with no items is silent",
      { docs: [] },
      0,
      { folder: undefined, open: undefined, warn: false },
    ],
    [
      "a host drop never warns",
      { docs: [] },
      null,
      { folder: undefined, open: undefined, warn: false },
    ],
  ] as const)("%s", (_, result, items, plan) => {
    expect(planDrop(result, items)).toEqual(plan);
  });
});

describe("page drops", () => {
  it("shows the overlay over any element until the pointer leaves the page or drops", () => {
    setup();
    expect(dragging()).toBe(false);
    const over = fireEvent.dragOver(q(".toolbar")!);
    expect(over).toBe(false); // accepted: the default was suppressed
    expect(q(".app")?.getAttribute("data-dragging")).toBe("true");
    // Between elements the event has a related target: the overlay stays.
    dragLeave(q("main.pane"));
    expect(dragging()).toBe(true);
    dragLeave(null);
    expect(dragging()).toBe(false);
    fireEvent.dragOver(q("main.pane")!);
    expect(dragging()).toBe(true);
    expect(fireEvent.drop(window, { dataTransfer: { items: [] } })).toBe(false);
    expect(dragging()).toBe(false);
  });

  it("opens the first of two documents in drop order", async () => {
    const fs = new FakeSource();
    setup(fs);
    const [a, b] = docs(fs, "a.md", "b.md");
    drop(fs, { docs: [a!, b!] }, 2);
    await waitFor(() => expect(status()).toEqual(["a.md", "info"]));
    await settle();
    expect(fs.calls.filter((c) => c[0] === "readDoc")).toEqual([["readDoc", "a.md"]]);
    expect(fs.calls).toContainEqual(["handleDrop", "drop"]);
  });

  it("shows a dropped folder expanded and opens a dropped .txt in Raw", async () => {
    const fs = new FakeSource();
    setup(fs);
    const [notes] = docs(fs, "notes.txt");
    drop(fs, { docs: [notes!], folder }, 2);
    await waitFor(() => expect(status()).toEqual(["notes.txt", "info"]));
    expect(q(".tree-head span")?.textContent).toBe("drop");
    expect(qa(".tree-row").map((r) => r.textContent)).toEqual(["▾sub", "in.md"]);
    expect(q(".seg button[data-on]")?.textContent).toBe("Raw");
    expect(q("pre.raw")?.textContent).toBe("notes.txt");
  });

  it("replaces the tree with a dropped folder, keeping the status line, the document and nothing collapsed", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/kept.md", "# kept"));
    fs.folders.push({ root: "old", tree: folder.tree });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(status()[0]).toBe("Folder: old"));
    fireEvent.click(q(".tree-row.dir")!);
    expect(q(".tree-row .chev")?.textContent).toBe("▸");
    drop(fs, { docs: [], folder }, 1);
    await waitFor(() => expect(q(".tree-head span")?.textContent).toBe("drop"));
    expect(q(".tree-row .chev")?.textContent).toBe("▾");
    expect(status()).toEqual(["Folder: old", "info"]);
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("kept"));
  });

  it.each([
    [
      "a .png only warns",
      { docs: [] },
      1,
      ["Nothing droppable — Ivrel reads .md and .txt files.", "warn"],
    ],
    [
      "text from another program warns",
      { docs: [] },
      1,
      ["Nothing droppable — Ivrel reads .md and .txt files.", "warn"],
    ],
    ["a drop with no items changes nothing", { docs: [] }, 0, [START, "info"]],
    ["a failed drop changes nothing", new Error("scan failed"), 3, [START, "info"]],
  ] as const)("%s", async (_, result, items, message) => {
    const fs = new FakeSource();
    setup(fs);
    drop(fs, result as DropResult | Error, items);
    await settle();
    expect(fs.calls).toEqual([["handleDrop", "drop"]]);
    expect(status()).toEqual(message);
    expect(q("aside.tree")).toBeNull();
    expect(dragging()).toBe(false);
  });

  it("takes a dropped folder over unsaved edits, and asks before the dropped document", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/draft.txt", "one"));
    await editTo("two");
    const [other] = docs(fs, "other.md");
    drop(fs, { docs: [other!], folder }, 2);
    await waitFor(() => expect(q(".tree-head span")?.textContent).toBe("drop"));
    const question = screen.getByRole("dialog", { name: "Save changes to draft.txt?" });
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    await settle();
    expect(editorText()).toBe("two");
    expect(fs.calls.filter((c) => c[0] === "readDoc")).toEqual([["readDoc", "/d/draft.txt"]]);
  });

  it("stops listening when the window is taken down", () => {
    const { view } = setup();
    const removed = vi.spyOn(window, "removeEventListener");
    view.unmount();
    const types = removed.mock.calls.map((c) => c[0]);
    for (const t of ["dragover", "dragleave", "drop", "mousemove", "mouseup", "keydown"]) {
      expect(types).toContain(t);
    }
  });
});

describe("host drops", () => {
  it("subscribes once and opens the folder, then the first document, without a message", async () => {
    const fs = new FakeSource();
    setup(fs);
    expect(fs.nativeDrops).toHaveLength(1);
    const [a, b] = docs(fs, "/abs/a.txt", "/abs/b.md");
    fs.nativeDrops[0]!({ docs: [a!, b!], folder }, null);
    await waitFor(() => expect(status()).toEqual(["/abs/a.txt", "info"]));
    expect(q(".tree-head span")?.textContent).toBe("drop");
    await settle();
    expect(fs.calls.filter((c) => c[0] === "readDoc")).toEqual([["readDoc", "/abs/a.txt"]]);
  });

  it("says nothing for a host drop that yielded nothing", async () => {
    const fs = new FakeSource();
    setup(fs);
    fs.nativeDrops[0]!({ docs: [] }, null);
    await settle();
    expect(status()).toEqual([START, "info"]);
  });

  it("warns about paths from a command line that yielded nothing, naming them", async () => {
    const fs = new FakeSource();
    setup(fs);
    fs.nativeDrops[0]!({ docs: [] }, ["/abs/image.png", "/abs/notes.pdf"]);
    await waitFor(() =>
      expect(status()).toEqual([
        "Nothing to open in image.png, notes.pdf — Ivrel reads .md and .txt files and folders.",
        "warn",
      ]),
    );
  });

  it("reports a dropped document that cannot be read", async () => {
    const fs = new FakeSource();
    setup(fs);
    fs.nativeDrops[0]!({ docs: [docRef("/abs/missing.md")] }, null);
    await waitFor(() =>
      expect(status()).toEqual(["missing.md: No such file or directory (os error 2)", "warn"]),
    );
  });

  it("asks before a dropped document over unsaved edits", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/draft.txt", "one"));
    await editTo("two");
    const [a] = docs(fs, "/abs/a.md");
    fs.nativeDrops[0]!({ docs: [a!] }, null);
    await settle();
    const question = screen.getByRole("dialog", { name: "Save changes to draft.txt?" });
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    await settle();
    expect(editorText()).toBe("two");
  });
});
