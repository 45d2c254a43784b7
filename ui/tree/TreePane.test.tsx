import { fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { MAX_TREE_DEPTH, type FolderResult, type TreeNode } from "../sources/types";
import { FakeSource } from "../testing/fakeSource";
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
import { TreeList } from "./TreePane";

const file = (path: string): TreeNode => ({
  kind: "file",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: `ref:${path}`,
});
const dir = (path: string, children: TreeNode[]): TreeNode => ({
  kind: "dir",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  children,
});

/** Three levels: docs/guide/deep, in the host's order (directories first). */
const notes: FolderResult = {
  root: "notes",
  tree: [
    dir("/n/docs", [
      dir("/n/docs/guide", [dir("/n/docs/guide/deep", [file("/n/docs/guide/deep/z.md")])]),
      file("/n/docs/guide.md"),
    ]),
    dir("/n/todo", [file("/n/todo/list.txt")]),
    file("/n/README"),
    file("/n/a.md"),
  ],
};

/** Each visible row as its chevron (directories) and name, indented two spaces a level. */
function rows(): string[] {
  return qa(".tree-row").map((row) => {
    const depth = ancestors(row, "ul.tree-list") - 1;
    return "  ".repeat(depth) + row.textContent;
  });
}

function ancestors(el: Element, selector: string): number {
  let n = 0;
  for (let e: Element | null = el; e; e = e.parentElement) if (e.matches(selector)) n++;
  return n;
}

const row = (name: string) => {
  const found = qa(".tree-row").find((r) => r.textContent?.replace(/^[▸▾]/, "") === name);
  if (!found) throw new Error(`no row ${name} in ${rows().join(" | ")}`);
  return found;
};

/** A button of the tree's header, by its tooltip. */
const treeOp = (title: "Expand all" | "Collapse all" | "Close folder") =>
  q<HTMLButtonElement>(`.tree-ops button[data-tip="${title}"]`)!;

const EXPANDED = [
  "▾docs",
  "  ▾guide",
  "    ▾deep",
  "      z.md",
  "  guide.md",
  "▾todo",
  "  list.txt",
  "README",
  "a.md",
];

async function withFolder(folder: FolderResult = notes, fs = new FakeSource()) {
  const ctx = setup(fs);
  fs.folders.push(folder);
  fireEvent.click(button("Open folder…"));
  await waitFor(() => expect(q("aside.tree")).not.toBeNull());
  return ctx;
}

describe("tree pane", () => {
  it("shows the folder in its order, every directory expanded, with the header and splitter", async () => {
    await withFolder();
    expect(status()).toEqual(["Folder: notes", "info"]);
    expect(rows()).toEqual(EXPANDED);
    const head = q(".tree-head > span:first-child")!;
    expect([head.textContent, head.dataset.tip]).toEqual(["notes", "notes"]);
    // The glyphs' names are their tooltips, not "full-width plus sign".
    expect(
      qa(".tree-ops button").map((b) => [
        b.textContent,
        b.dataset.tip,
        b.getAttribute("aria-label"),
      ]),
    ).toEqual([
      ["＋", "Expand all", "Expand all"],
      ["－", "Collapse all", "Collapse all"],
      ["✕", "Close folder", "Close folder"],
    ]);
    // Each row's tooltip is its whole path, for names cut short by the pane's width.
    expect(qa(".tree-row").map((r) => r.dataset.tip)).toEqual([
      "/n/docs",
      "/n/docs/guide",
      "/n/docs/guide/deep",
      "/n/docs/guide/deep/z.md",
      "/n/docs/guide.md",
      "/n/todo",
      "/n/todo/list.txt",
      "/n/README",
      "/n/a.md",
    ]);
    expect(qa(".tree-row.dir")).toHaveLength(4);
    expect(qa(".tree-row.file")).toHaveLength(5);
    expect(q(".tree-row.dir .chev")?.textContent).toBe("▾");
    // The pane, then the splitter, then the document pane.
    expect(qa(".body > *").map((e) => e.className)).toEqual(["tree", "splitter", "pane"]);
    expect(q("aside.tree")?.style.width).toBe("260px");
  });

  it("shows an empty folder as its header and an empty list", async () => {
    await withFolder({ root: "empty", tree: [] });
    expect(q(".tree-head")?.textContent).toBe("empty＋－✕");
    expect(q(".tree-scroll > ul.tree-list")?.children).toHaveLength(0);
  });

  it("toggles one directory, rendering nothing below it while collapsed", async () => {
    await withFolder();
    fireEvent.click(row("guide"));
    expect(rows()).toEqual([
      "▾docs",
      "  ▸guide",
      "  guide.md",
      "▾todo",
      "  list.txt",
      "README",
      "a.md",
    ]);
    expect(row("guide").parentElement?.querySelector("ul")).toBeNull();
    fireEvent.click(row("guide"));
    expect(rows()).toEqual(EXPANDED);
  });

  it("collapses and expands every level at once", async () => {
    await withFolder();
    fireEvent.click(treeOp("Collapse all"));
    expect(rows()).toEqual(["▸docs", "▸todo", "README", "a.md"]);
    expect(qa("ul.tree-list")).toHaveLength(1);
    // Expanding one directory shows its children; their own directories stay collapsed.
    fireEvent.click(row("docs"));
    expect(rows()).toEqual(["▾docs", "  ▸guide", "  guide.md", "▸todo", "README", "a.md"]);
    fireEvent.click(row("guide"));
    expect(rows()).toEqual([
      "▾docs",
      "  ▾guide",
      "    ▸deep",
      "  guide.md",
      "▸todo",
      "README",
      "a.md",
    ]);
    fireEvent.click(treeOp("Expand all"));
    expect(rows()).toEqual(EXPANDED);
  });

  it("opens a clicked file and marks its row, and only its row, active", async () => {
    const { fs } = await withFolder();
    fs.add("/n/docs/guide/deep/z.md", "# Zed");
    fs.add("/n/todo/list.txt", "milk");
    fireEvent.click(row("z.md"));
    await waitFor(() => expect(status()).toEqual(["/n/docs/guide/deep/z.md", "info"]));
    expect(fs.calls).toContainEqual(["readDoc", "/n/docs/guide/deep/z.md"]);
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("Zed"));
    expect(qa(".tree-row[data-active]").map((r) => r.textContent)).toEqual(["z.md"]);

    fireEvent.click(row("list.txt"));
    await waitFor(() => expect(q("pre.raw")?.textContent).toBe("milk"));
    expect(qa(".tree-row[data-active]").map((r) => r.textContent)).toEqual(["list.txt"]);
    // Collapsing keeps the document; the active row is simply not rendered.
    fireEvent.click(treeOp("Collapse all"));
    expect(qa(".tree-row[data-active]")).toEqual([]);
    expect(status()[0]).toBe("/n/todo/list.txt");
  });

  it("marks the entry whose path equals that of a document opened another way", async () => {
    // Under the browser source paths are relative: a picked README matches the top-level entry.
    const fs = new FakeSource();
    await withFolder({ root: "r", tree: [file("README"), dir("sub", [file("sub/README")])] }, fs);
    await open(fs, fs.add("README", "text"));
    const active = qa(".tree-row[data-active]");
    expect(active.map((r) => r.textContent)).toEqual(["README"]);
    expect(ancestors(active[0]!, "ul.tree-list")).toBe(1);
  });

  it("marks only the opened one of two entries whose names show alike", async () => {
    // Names that differ only in bytes that are not UTF-8 show alike; their refs differ.
    const alike = (ref: string): TreeNode => ({
      kind: "file",
      name: "caf\uFFFD.md",
      path: "/n/caf\uFFFD.md",
      ref,
    });
    const { fs } = await withFolder({
      root: "n",
      tree: [alike("\0/n/caf%E8.md"), alike("\0/n/caf%E9.md")],
    });
    fs.files.set("\0/n/caf%E9.md", "# second");
    fireEvent.click(qa(".tree-row.file")[1]!);
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("second"));
    expect(qa(".tree-row.file").map((r) => r.hasAttribute("data-active"))).toEqual([false, true]);
  });

  it("renders a tree as deep as any source lists", async () => {
    let tree: TreeNode[] = [file("/x.md")];
    for (let i = MAX_TREE_DEPTH; i > 0; i--) tree = [dir(`/${i}`, tree)];
    await withFolder({ root: "deep", tree });
    expect(qa(".tree-row")).toHaveLength(MAX_TREE_DEPTH + 1);
    expect(ancestors(row("x.md"), "ul.tree-list")).toBe(MAX_TREE_DEPTH + 1);
  });

  it("asks before opening a file from the tree over unsaved edits; Cancel keeps them", async () => {
    const fs = new FakeSource();
    await withFolder(notes, fs);
    await open(fs, fs.add("/d/draft.txt", "one"));
    await editTo("two");
    fs.add("/n/a.md", "# A");
    fireEvent.click(row("a.md"));
    await settle();
    const question = screen.getByRole("dialog", { name: "Save changes to draft.txt?" });
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    await settle();
    expect(fs.calls.filter((c) => c[0] === "readDoc")).toEqual([["readDoc", "/d/draft.txt"]]);
    expect(editorText()).toBe("two");
  });

  it("closes from its header; the document opened from it stays", async () => {
    const { fs } = await withFolder();
    fs.add("/n/a.md", "# A");
    fireEvent.click(row("a.md"));
    await waitFor(() => expect(status()[0]).toBe("/n/a.md"));
    fireEvent.click(treeOp("Close folder"));
    expect(q("aside.tree")).toBeNull();
    expect(q(".splitter")).toBeNull();
    expect(status()).toEqual(["/n/a.md", "info"]);
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("A"));
  });

  it("keeps the collapsed set across documents and starts expanded for each new folder", async () => {
    const { fs } = await withFolder();
    fireEvent.click(treeOp("Collapse all"));
    await open(fs, fs.add("/d/x.md", "x"));
    fireEvent.click(button("Close file"));
    expect(rows()).toEqual(["▸docs", "▸todo", "README", "a.md"]);
    fs.folders.push(notes);
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(rows()).toEqual(EXPANDED));
    fireEvent.click(treeOp("Collapse all"));
    fireEvent.click(treeOp("Close folder"));
    expect(status()).toEqual([START, "info"]);
    fs.folders.push(notes);
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(rows()).toEqual(EXPANDED));
  });
});

describe("TreeList", () => {
  it("renders a collapsed directory as its row alone and calls back with paths and entries", () => {
    const onToggle = vi.fn();
    const onOpen = vi.fn();
    render(
      <TreeList
        nodes={notes.tree}
        collapsed={new Set(["/n/docs"])}
        activePath="/n/a.md"
        onToggle={onToggle}
        onOpen={onOpen}
      />,
    );
    expect(rows()).toEqual(["▸docs", "▾todo", "  list.txt", "README", "a.md"]);
    fireEvent.click(row("docs"));
    fireEvent.click(row("todo"));
    fireEvent.click(row("a.md"));
    expect(onToggle.mock.calls).toEqual([["/n/docs"], ["/n/todo"]]);
    expect(onOpen.mock.calls).toEqual([[notes.tree[3]]]);
    expect(row("a.md").getAttribute("data-active")).toBe("true");
    expect(row("README").hasAttribute("data-active")).toBe(false);
  });
});

describe("splitter", () => {
  const move = (clientX: number) => fireEvent.mouseMove(window, { clientX });

  it("follows the pointer within 160–640 while pressed, storing every move", async () => {
    await withFolder();
    const aside = q("aside.tree")!;
    move(400); // not pressed: nothing
    expect(aside.style.width).toBe("260px");
    expect(localStorage.getItem("ivrel:treeW")).toBeNull();

    fireEvent.mouseDown(q(".splitter")!, { clientX: 262 });
    expect(document.body.style.cursor).toBe("col-resize");
    const seen: [string, string | null][] = [];
    for (const x of [300, 2, 159.5, 161, 900, 640.5, 333.25]) {
      move(x);
      seen.push([aside.style.width, localStorage.getItem("ivrel:treeW")]);
    }
    expect(seen).toEqual([
      ["300px", "300"],
      ["160px", "160"],
      ["160px", "160"],
      ["161px", "161"],
      ["640px", "640"],
      ["640px", "640"],
      ["333.25px", "333.25"],
    ]);
    fireEvent.mouseUp(document.body);
    expect(document.body.style.cursor).toBe("");
    move(500);
    expect(aside.style.width).toBe("333.25px");
  });

  it("clears the cursor on any release, and starts at the stored width", async () => {
    localStorage.setItem("ivrel:treeW", "420");
    await withFolder();
    expect(q("aside.tree")?.style.width).toBe("420px");
    document.body.style.cursor = "col-resize";
    fireEvent.mouseUp(window);
    expect(document.body.style.cursor).toBe("");
  });
});
