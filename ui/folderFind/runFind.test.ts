// The browser build's folder search: the cap on shown lines with exact
// counts, batches in their bounds, documents that cannot be read, stopping.
import { describe, expect, it } from "vitest";
import type { FolderFindSummary } from "../sources/types";
import { BATCH_LINES, runFolderFind, SHOWN_LINES, type IndexedBatch } from "./runFind";

const query = { query: "match", matchCase: false, wholeWord: false, regex: false };
const lines = (n: number) => Array.from({ length: n }, (_, i) => `match ${i}`).join("\n");

async function run(
  texts: (string | Error)[],
  q = query,
  stopAfter = Infinity,
): Promise<{ batches: IndexedBatch[]; summary: FolderFindSummary }> {
  const batches: IndexedBatch[] = [];
  let reads = 0;
  const summary = await runFolderFind(texts.length, q, {
    read: async (i) => {
      reads++;
      const t = texts[i]!;
      if (t instanceof Error) throw t;
      return t;
    },
    send: (b) => batches.push(b),
    stopped: () => reads > stopAfter,
    now: () => 0,
  });
  return { batches, summary };
}

describe("runFolderFind", () => {
  it("shows the first thousand lines, counts the rest exactly, and keeps each batch in bounds", async () => {
    const { batches, summary } = await run([lines(700), "nothing", lines(700), "match"]);
    expect(summary).toEqual({
      files: 4,
      matched: 3,
      lines: 1401,
      shown: SHOWN_LINES,
      more: 401,
      moreDocs: 2,
      failed: 0,
      stopped: false,
    });
    const byDoc = new Map<number, number>();
    for (const b of batches) {
      expect(b.docs.reduce((n, d) => n + d.found.length, 0)).toBeLessThanOrEqual(BATCH_LINES);
      for (const d of b.docs) {
        expect(d.continued === true).toBe(byDoc.has(d.index));
        byDoc.set(d.index, (byDoc.get(d.index) ?? 0) + d.found.length);
      }
    }
    expect([...byDoc]).toEqual([
      [0, 700],
      [2, 300],
    ]);
  });

  it("counts each document's matches, and marks its first line from after a byte-order mark", async () => {
    const { batches } = await run(["\uFEFFa match, a match\nmatch", "a match, a match\nmatch"]);
    const [marked, plain] = batches.flatMap((b) => b.docs);
    expect(marked).toEqual({ ...plain, index: 0 });
    expect(marked!.count).toBe(2);
    expect(marked!.matches).toBe(3);
    expect(marked!.found[0]).toEqual({
      line: 1,
      column: 0,
      text: "a match, a match",
      marks: [
        [2, 7],
        [11, 16],
      ],
    });
  });

  it("names the documents it could not read", async () => {
    const { batches, summary } = await run(["match", new Error("not valid UTF-8")]);
    expect(summary.failed).toBe(1);
    expect(batches.flatMap((b) => b.docs).find((d) => d.index === 1)?.error).toBe(
      "not valid UTF-8",
    );
  });

  it("fails a pattern that does not compile, and a query of nothing", async () => {
    await expect(run(["x"], { ...query, query: "(", regex: true })).rejects.toThrow(
      /Invalid regular expression/,
    );
    await expect(run(["x"], { ...query, query: "  " })).rejects.toThrow("nothing to find");
  });

  it("stops reading once stopped", async () => {
    const { summary } = await run(["match", "match", "match", "match"], query, 2);
    expect(summary.stopped).toBe(true);
    expect(summary.files).toBe(2);
  });
});
