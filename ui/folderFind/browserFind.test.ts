// Find in Folder in the browser build: the scanned folder's handles searched
// by the worker's own code (here on the test's thread), the results mapped
// back to the tree's entries, unsaved texts searched instead of their files.
import { describe, expect, it } from "vitest";
import { BrowserDocSource, type PickerHost } from "../sources/browser";
import { MemDir, MemFile } from "../sources/browserFakes";
import type { FolderFindBatch, FolderResult } from "../sources/types";
import { answerFindRequest } from "./answerFind";
import type { FindWorker } from "./browserFind";
import type { FindReply, FindRequest } from "./protocol";

/** A worker that answers on this thread, as the real one would; it counts its ends. */
function inlineWorker(record: { terminated: number; requests: FindRequest[] }): FindWorker {
  const worker: FindWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (request) => {
      record.requests.push(request);
      void answerFindRequest(request, (reply: FindReply) =>
        queueMicrotask(() => worker.onmessage?.({ data: reply })),
      );
    },
    terminate: () => void record.terminated++,
  };
  return worker;
}

const query = { query: "needle", matchCase: false, wholeWord: false, regex: false };

async function pickedFolder(source: BrowserDocSource): Promise<FolderResult> {
  return (await source.openFolder!())!;
}

function setup() {
  const notes = MemFile.text("notes.md", "a needle\nnone\n");
  const deep = MemFile.text("deep.txt", "needle one\nneedle two\n");
  const bad = new MemFile("bad.md", new Uint8Array([0x6e, 0xe9]));
  const root = new MemDir("docs", [notes, new MemDir("sub", [deep, bad])]);
  const host: PickerHost = { showDirectoryPicker: async () => root as never };
  const record = { terminated: 0, requests: [] as FindRequest[] };
  const source = new BrowserDocSource(host, () => inlineWorker(record));
  return { source, record, notes };
}

describe("findInFolder in the browser", () => {
  it("searches the folder's documents in the tree's order and says which could not be read", async () => {
    const { source, record } = setup();
    const folder = await pickedFolder(source);
    const batches: FolderFindBatch[] = [];
    const search = source.findInFolder(folder, query, [], (b) => batches.push(b))!;
    const summary = await search.done;
    expect(summary).toMatchObject({ files: 3, matched: 2, lines: 3, failed: 1, stopped: false });
    const docs = batches.flatMap((b) => b.docs);
    expect(
      docs.map((d) => [d.doc.path, d.dir, d.count, d.found.map((l) => l.line), d.error]),
    ).toEqual([
      ["sub/bad.md", "sub", 0, [], "not valid UTF-8"],
      ["sub/deep.txt", "sub", 2, [1, 2], undefined],
      ["notes.md", "", 1, [1], undefined],
    ]);
    // The documents open as the tree's own entries do.
    const entry = folder.tree.find((n) => n.path === "notes.md")!;
    expect(docs[2]!.doc.ref).toBe(entry.kind === "file" ? entry.ref : null);
    expect(record.terminated).toBe(1);
  });

  it("searches an unsaved text instead of its file", async () => {
    const { source, record } = setup();
    const folder = await pickedFolder(source);
    const entry = folder.tree.find((n) => n.path === "notes.md")!;
    const doc = {
      name: entry.name,
      path: entry.path,
      ref: entry.kind === "file" ? entry.ref : null,
    };
    const batches: FolderFindBatch[] = [];
    await source.findInFolder(folder, query, [{ doc, text: "edited\n\nneedle here" }], (b) =>
      batches.push(b),
    )!.done;
    const notes = batches.flatMap((b) => b.docs).find((d) => d.doc.path === "notes.md")!;
    expect(notes.found.map((l) => [l.line, l.text])).toEqual([[3, "needle here"]]);
    expect(record.requests[0]!.files.filter((f) => "text" in f)).toHaveLength(1);
  });

  it("fails with the engine's message for a pattern that does not compile", async () => {
    const { source } = setup();
    const folder = await pickedFolder(source);
    const search = source.findInFolder(
      folder,
      { ...query, query: "(", regex: true },
      [],
      () => {},
    )!;
    await expect(search.done).rejects.toMatch(/Invalid regular expression/);
  });

  it("stops the worker when cancelled, and hands on nothing after", async () => {
    const { source, record } = setup();
    const folder = await pickedFolder(source);
    const batches: FolderFindBatch[] = [];
    const search = source.findInFolder(folder, query, [], (b) => batches.push(b))!;
    search.cancel();
    await new Promise((r) => setTimeout(r, 10));
    expect(record.terminated).toBe(1);
    expect(batches).toEqual([]);
  });

  it("cannot search without a worker, nor a folder whose documents have no handles", async () => {
    const { source } = setup();
    const folder = await pickedFolder(source);
    expect(
      new BrowserDocSource({}, () => null).findInFolder(folder, query, [], () => {}),
    ).toBeNull();
    const dropped: FolderResult = {
      root: "x",
      tree: [
        {
          kind: "file",
          name: "a.md",
          path: "a.md",
          ref: { kind: "file", file: new File([], "a.md") },
        },
      ],
    };
    expect(source.findInFolder(dropped, query, [], () => {})).toBeNull();
  });
});
