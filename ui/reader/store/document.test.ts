// The open document's changes: outside changes weighed against the version
// and the edits, and what an export says.
import { describe, expect, it } from "vitest";
import type { DiskChange } from "../../sources/types";
import { doc, opened, other, reduce, start } from "../../testing/readerStates";

const changed = (version: string): DiskChange => ({ kind: "changed", version });
const gone: DiskChange = { kind: "removed", version: null };
const KEPT = "a.txt changed on disk — your edits are kept; Save will ask before overwriting.";
const REMOVED = "a.txt was removed from disk — Save will write it again.";

describe("outside changes", () => {
  it.each([
    ["the version the text holds", opened(), doc, changed("v1"), null, "/d/a.txt"],
    ["another document", opened(), other, changed("v2"), null, "/d/a.txt"],
    ["a clean document: read it again", opened(), doc, changed("v2"), changed("v2"), "/d/a.txt"],
    ["a clean edit: read it again", opened("one"), doc, changed("v2"), changed("v2"), "/d/a.txt"],
    ["unsaved edits: warn", opened("two"), doc, changed("v2"), changed("v2"), KEPT],
    ["a removal: warn", opened(), doc, gone, gone, REMOVED],
    ["a removal under edits: warn", opened("two"), doc, gone, gone, REMOVED],
  ])("weighs a change to %s", (_, s, target, change, disk, text) => {
    const next = reduce(s, { type: "diskChanged", doc: target, change });
    expect(next.disk).toEqual(disk);
    expect(next.status.text).toBe(text);
    expect(next.text).toBe("one");
    expect(next.buffer).toBe(s.buffer);
  });

  it.each([
    ["its own write is silent", "v2", null, "Saved — /d/a.txt"],
    ["another program's later write is read again", "v3", changed("v3"), "Saved — /d/a.txt"],
  ])("holds changes during a save, then: %s", (_, seen, disk, text) => {
    let s = reduce(opened("two"), { type: "saveStarted" });
    s = reduce(s, { type: "diskChanged", doc, change: changed(seen) });
    expect([s.disk, s.held, s.status.text]).toEqual([
      null,
      { doc, change: changed(seen) },
      "/d/a.txt",
    ]);
    const outcome = { mode: "saved", path: "/d/a.txt" } as const;
    s = reduce(s, { type: "saved", doc, text: "two", outcome, version: "v2" });
    expect([s.saving, s.held, s.disk, s.version, s.status.text]).toEqual([
      0,
      null,
      disk,
      "v2",
      text,
    ]);
  });

  it("weighs a held change against the old version when the save did not happen", () => {
    for (const end of [{ type: "saveDeclined" }, { type: "saveFailed", reason: "EIO" }] as const) {
      let s = reduce(opened("two"), { type: "saveStarted" });
      s = reduce(s, { type: "diskChanged", doc, change: changed("v5") });
      s = reduce(s, end);
      expect([s.saving, s.held, s.disk, s.buffer]).toEqual([0, null, changed("v5"), "two"]);
    }
  });

  it.each([
    ["a change being read again", opened(), changed("v2")],
    ["a change under unsaved edits", opened("two"), changed("v2")],
    ["a removal", opened(), gone],
  ])("takes another report of %s as none", (_, start, change) => {
    const s = reduce(start, { type: "diskChanged", doc, change });
    // Each report is an object of its own, as each event from the watch is.
    expect(reduce(s, { type: "diskChanged", doc, change: { ...change } })).toBe(s);
  });

  it("applies a reload only for the change it answers, and never over new edits", () => {
    const change = changed("v2");
    const s = reduce(opened(), { type: "diskChanged", doc, change });
    const reload = { type: "reloaded", doc, change, text: "two", version: "v2" } as const;
    const done = reduce(s, reload);
    expect([done.text, done.version, done.disk, done.status]).toEqual([
      "two",
      "v2",
      null,
      { text: "Reloaded — /d/a.txt changed on disk.", tone: "info" },
    ]);
    // A newer change came meanwhile: this read is stale.
    const newer = reduce(s, { type: "diskChanged", doc, change: changed("v3") });
    expect(reduce(newer, reload)).toBe(newer);
    // Edits began while the read was under way: kept, with the warning.
    const edited = reduce(reduce(s, { type: "edit" }), { type: "input", text: "mine" });
    const kept = reduce(edited, reload);
    expect([kept.text, kept.buffer, kept.disk, kept.status.text]).toEqual([
      "one",
      "mine",
      change,
      KEPT,
    ]);
  });
});

describe("an export that left images as links", () => {
  it.each([
    [{ mode: "saved", path: "/d/a.html" }, 0, "HTML written — /d/a.html", "ok"],
    [
      { mode: "saved", path: "/d/a.html" },
      1,
      "HTML written — /d/a.html (1 image past the 25 MB embedding limit left as a link)",
      "warn",
    ],
    [
      { mode: "downloaded", name: "a.html" },
      3,
      "HTML downloaded as a.html (3 images past the 25 MB embedding limit left as links)",
      "warn",
    ],
  ] as const)("%j with %i linked says %j", (outcome, linked, text, tone) => {
    expect(reduce(start, { type: "exported", outcome, linked }).status).toEqual({ text, tone });
  });
});
