// Find in Folder's results: gathered batch by batch, counted through for the
// keyboard, and said in words.
import { describe, expect, it } from "vitest";
import type { FolderFindTotals, FoundDoc, FoundLine } from "../sources/types";
import {
  finished,
  lineAt,
  lineCount,
  markedPieces,
  moreText,
  NO_RESULTS,
  summaryText,
  withBatch,
} from "./results";

const totals = (t: Partial<FolderFindTotals> = {}): FolderFindTotals => ({
  files: 0,
  matched: 0,
  lines: 0,
  shown: 0,
  more: 0,
  moreDocs: 0,
  failed: 0,
  ...t,
});

const line = (n: number, text = `line ${n}`, marks: [number, number][] = [[0, 4]]): FoundLine => ({
  line: n,
  column: 0,
  text,
  marks,
});

const doc = (path: string, lines: number[], extra: Partial<FoundDoc> = {}): FoundDoc => ({
  doc: { name: path, path, ref: path },
  dir: "",
  count: lines.length,
  matches: lines.length,
  found: lines.map((n) => line(n)),
  ...extra,
});

describe("results", () => {
  it("gathers documents in order, a continued one into its group, with the latest totals", () => {
    let r = withBatch(NO_RESULTS, { ...totals({ lines: 2 }), docs: [doc("a", [1, 2])] });
    r = withBatch(r, {
      ...totals({ lines: 5, failed: 1 }),
      docs: [
        doc("a", [7], { continued: true, count: 3 }),
        doc("b", [4]),
        doc("c", [], { error: "not valid UTF-8" }),
      ],
    });
    expect(r.groups.map((g) => [g.doc.path, g.count, g.lines.map((l) => l.line), g.error])).toEqual(
      [
        ["a", 2, [1, 2, 7], undefined],
        ["b", 1, [4], undefined],
        ["c", 0, [], "not valid UTF-8"],
      ],
    );
    expect(r.totals).toEqual(totals({ lines: 5, failed: 1 }));
    expect(lineCount(r)).toBe(4);
    expect([0, 2, 3, 4, -1].map((i) => lineAt(r, i)?.group.doc.path ?? null)).toEqual([
      "a",
      "a",
      "b",
      null,
      null,
    ]);
    expect(lineAt(r, 2)?.line.line).toBe(7);
    const done = finished(r, { ...totals({ lines: 5 }), cut: ["entries"], stopped: false });
    expect([done.done, done.cut, done.groups]).toEqual([true, ["entries"], r.groups]);
  });

  it.each<[Partial<FolderFindTotals>, string | null]>([
    [{}, null],
    [{ more: 1, moreDocs: 1 }, "… and 1 more in 1 document"],
    [{ more: 12345, moreDocs: 20 }, "… and 12,345 more in 20 documents"],
  ])("%j leaves out %j", (t, text) => {
    expect(moreText(totals(t))).toBe(text);
  });

  it.each<[Partial<FolderFindTotals>, boolean, string]>([
    [{}, false, "Searching…"],
    [{}, true, "No matches"],
    [{ lines: 3, matched: 2 }, false, "3 matching lines in 2 documents so far"],
    [{ lines: 1, matched: 1 }, true, "1 matching line in 1 document"],
    [
      { lines: 2, matched: 1, failed: 1 },
      true,
      "2 matching lines in 1 document · 1 document not searched",
    ],
  ])("%j (done %s) says %j", (t, done, text) => {
    expect(summaryText({ ...NO_RESULTS, totals: totals(t), done })).toBe(text);
  });

  it.each<[string, [number, number][], [string, boolean][]]>([
    [
      "a needle b",
      [[2, 8]],
      [
        ["a ", false],
        ["needle", true],
        [" b", false],
      ],
    ],
    [
      "xx",
      [
        [0, 1],
        [1, 2],
      ],
      [
        ["x", true],
        ["x", true],
      ],
    ],
    [
      "overlap",
      [
        [0, 4],
        [2, 7],
      ],
      [
        ["over", true],
        ["lap", true],
      ],
    ],
    [
      "short",
      [[3, 99]],
      [
        ["sho", false],
        ["rt", true],
      ],
    ],
    ["none", [], [["none", false]]],
  ])("%j with %j is marked as %j", (text, marks, pieces) => {
    expect(markedPieces(line(1, text, marks)).map((p) => [p.text, p.marked])).toEqual(pieces);
  });
});
