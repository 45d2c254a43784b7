// The Find in Folder pane in the reader window: Ctrl+Shift+F in the tree's
// place, the results by document with their marks and what was left out,
// the keyboard through them, a result opened, Esc back to the tree.
import { fireEvent, screen, waitFor } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { FolderResult, FoundDoc } from "../sources/types";
import { button, q, qa, settle, setup, status } from "../testing/readerHarness";
import { SearchingSource, totals } from "../testing/searchingSource";
import { STALE, UNAVAILABLE } from "./FolderFindPane";

const notes: FolderResult = {
  root: "notes",
  path: "/n",
  tree: [
    { kind: "file", name: "a.md", path: "/n/a.md", ref: "ref:/n/a.md" },
    { kind: "file", name: "b.txt", path: "/n/sub/b.txt", ref: "ref:/n/sub/b.txt" },
  ],
};

const found = (
  path: string,
  dir: string,
  lines: [number, string, [number, number]][],
): FoundDoc => ({
  doc: { name: path.slice(path.lastIndexOf("/") + 1), path, ref: `ref:${path}` },
  dir,
  count: lines.length,
  matches: lines.length,
  found: lines.map(([line, text, mark]) => ({ line, column: 0, text, marks: [mark] })),
});

const shortcut = () => fireEvent.keyDown(window, { key: "F", ctrlKey: true, shiftKey: true });

async function openPane(fs: SearchingSource) {
  fs.folders.push(notes);
  fireEvent.click(button("Open folder…"));
  await waitFor(() => expect(q(".tree-list")).not.toBeNull());
  shortcut();
  await waitFor(() => expect(document.activeElement?.className).toBe("ff-field"));
}

describe("the Find in Folder pane", () => {
  it("takes the tree's place, shows the results as they come, and gives the tree back on Esc", async () => {
    const fs = new SearchingSource();
    setup(fs);
    await openPane(fs);
    expect(q(".tree-list")).toBeNull();
    fireEvent.input(q<HTMLInputElement>(".ff-field")!, { target: { value: "needle" } });
    await waitFor(() => expect(fs.searches).toHaveLength(1));
    const search = fs.searches[0]!;
    expect(search.folder).toBe(notes);
    search.batch({
      ...totals,
      lines: 1402,
      shown: 2,
      more: 1400,
      moreDocs: 2,
      docs: [
        { ...found("/n/a.md", "", [[3, "a needle here", [2, 8]]]), matches: 1200 },
        found("/n/sub/b.txt", "sub", [[9, "needle", [0, 6]]]),
      ],
    });
    await settle();
    // Each document's badge counts its matches; its tooltip says on how many lines.
    expect(qa(".ff-doc").map((d) => d.textContent)).toEqual(["a.md1,200", "b.txtsub1"]);
    expect(qa(".ff-count").map((c) => c.dataset.tip)).toEqual([
      "1,200 matches on 1 line",
      "1 match on 1 line",
    ]);
    expect(qa(".ff-line mark").map((m) => m.textContent)).toEqual(["needle", "needle"]);
    expect(q(".ff-line")!.textContent).toBe("3a needle here");
    expect(q(".ff-more")?.textContent).toBe("… and 1,400 more in 2 documents");
    expect(q(".ff-status")?.textContent).toBe("1,402 matching lines in 1 document so far");
    fireEvent.keyDown(q(".ff-field")!, { key: "Escape" });
    await settle();
    expect(q(".folder-find")).toBeNull();
    expect(q(".tree-list")).not.toBeNull();
    expect(search.cancelled).toBe(true);
  });

  it("moves through the lines with the arrow keys and opens the chosen one with Enter", async () => {
    const fs = new SearchingSource();
    fs.add("/n/sub/b.txt", "one\nneedle\n");
    setup(fs);
    await openPane(fs);
    fireEvent.input(q<HTMLInputElement>(".ff-field")!, { target: { value: "needle" } });
    await waitFor(() => expect(fs.searches).toHaveLength(1));
    fs.searches[0]!.batch({
      docs: [
        found("/n/a.md", "", [[3, "a needle", [2, 8]]]),
        found("/n/sub/b.txt", "sub", [[2, "needle", [0, 6]]]),
      ],
    });
    await settle();
    const field = q<HTMLInputElement>(".ff-field")!;
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    await settle();
    const chosen = q(".ff-line[aria-selected=true]")!;
    expect(chosen.textContent).toBe("2needle");
    expect(field.getAttribute("aria-activedescendant")).toBe(chosen.id);
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(status()[0]).toBe("/n/sub/b.txt"));
    expect(q("pre.raw")?.textContent).toBe("one\nneedle\n");
    // The results stay, for the next one.
    expect(q(".folder-find")).not.toBeNull();
  });

  it("says what it needs where it cannot search", async () => {
    const fs = new SearchingSource();
    setup(fs);
    shortcut();
    await waitFor(() => expect(status()[0]).toBe(UNAVAILABLE));
    expect(q(".folder-find")).toBeNull();
    fs.can = false;
    await openPane(fs);
    fireEvent.input(q<HTMLInputElement>(".ff-field")!, { target: { value: "x" } });
    await waitFor(() => expect(q(".ff-status")?.textContent).toBe(UNAVAILABLE));
  });

  it("shows the error of a pattern under the field, and the toggles as pressed", async () => {
    const fs = new SearchingSource();
    setup(fs);
    await openPane(fs);
    fireEvent.click(screen.getByRole("button", { name: "Regular expression" }));
    expect(
      screen.getByRole("button", { name: "Regular expression" }).getAttribute("aria-pressed"),
    ).toBe("true");
    fireEvent.input(q<HTMLInputElement>(".ff-field")!, { target: { value: "(" } });
    await waitFor(() => expect(fs.searches.length).toBeGreaterThan(0));
    fs.searches.at(-1)!.end.reject("missing closing parenthesis at the end");
    await waitFor(() =>
      expect(q(".ff-error")?.textContent).toBe("missing closing parenthesis at the end"),
    );
    expect(q(".ff-field")!.getAttribute("aria-invalid")).toBe("true");
    expect(STALE).toBe("The folder changed — search again");
  });
});
