import { describe, expect, it } from "vitest";
import type { DocRef } from "../sources/types";
import {
  HISTORY_LIMIT,
  moveTo,
  NO_HISTORY,
  sameDoc,
  stepTarget,
  visit,
  type History,
} from "./history";

const doc = (path: string, ref: unknown = path): DocRef => ({ name: path, path, ref });
const a = doc("/d/a.md");
const b = doc("/d/b.md");
const c = doc("/d/c.md");

/** The entries as "path@top", the one on show in brackets. */
const shape = (h: History) =>
  h.entries.map((e, i) => (i === h.at ? `[${e.doc.path}@${e.top}]` : `${e.doc.path}@${e.top}`));

describe("history", () => {
  it("keeps where the reader left each entry, and Back/Forward reach each end", () => {
    let h = visit(NO_HISTORY, a);
    h = visit(h, b, 120);
    h = visit(h, c, 40);
    expect(shape(h)).toEqual(["/d/a.md@120", "/d/b.md@40", "[/d/c.md@0]"]);
    expect(stepTarget(h, 1)).toBeNull();
    const back = stepTarget(h, -1)!;
    expect(back).toEqual({ entry: { doc: b, top: 40 }, to: 1 });
    h = moveTo(h, back.to, 75);
    expect(shape(h)).toEqual(["/d/a.md@120", "[/d/b.md@40]", "/d/c.md@75"]);
    h = moveTo(h, 0, 44);
    expect(stepTarget(h, -1)).toBeNull();
    expect(stepTarget(h, 1)?.entry.top).toBe(44);
  });

  it("drops the entries ahead when a new place is visited from the middle", () => {
    let h = visit(visit(visit(NO_HISTORY, a), b), c);
    h = moveTo(h, 0);
    h = visit(h, c, 10);
    expect(shape(h)).toEqual(["/d/a.md@10", "[/d/c.md@0]"]);
  });

  it("keeps one entry for the same document opened again, but a move within it is an entry", () => {
    const again = doc("/d/a.md", "/d/a.md");
    let h = visit(NO_HISTORY, a);
    h = visit(h, again, 30);
    expect(shape(h)).toEqual(["[/d/a.md@30]"]);
    expect(h.entries[0]!.doc).toBe(again);
    h = visit(h, again, 50, true);
    expect(shape(h)).toEqual(["/d/a.md@50", "[/d/a.md@0]"]);
  });

  it("keeps at most its limit, the oldest going first", () => {
    let h = NO_HISTORY;
    for (let i = 0; i < HISTORY_LIMIT + 5; i++) h = visit(h, doc(`/d/${i}.md`));
    expect(h.entries).toHaveLength(HISTORY_LIMIT);
    expect(h.entries[0]!.doc.path).toBe("/d/5.md");
    expect(h.at).toBe(HISTORY_LIMIT - 1);
  });

  it("ignores a move out of range", () => {
    const h = visit(NO_HISTORY, a);
    expect(moveTo(h, 3, 9)).toBe(h);
    expect(moveTo(h, -1, 9)).toBe(h);
  });

  it.each([
    [doc("/d/a.md"), doc("/d/a.md"), true],
    [doc("/d/a.md", "\0/d/%E9.md"), doc("/d/\uFFFD.md", "\0/d/%E9.md"), true],
    [doc("/d/a.md", "\0/d/%E9.md"), doc("/d/a.md", "\0/d/%E8.md"), false],
    [doc("/d/a.md", { handle: 1 }), doc("/d/a.md", { handle: 2 }), true],
    [doc("/d/a.md"), null, false],
  ])("sameDoc(%j, %j) is %j", (x, y, same) => {
    expect(sameDoc(x, y)).toBe(same);
  });
});
