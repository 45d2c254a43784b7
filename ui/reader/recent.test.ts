// The memory between runs: what the storage keeps, and how the list grows
// and shrinks.
import { describe, expect, it } from "vitest";
import { doc, folder, memoryStorage } from "../testing/recentEntries";
import {
  LAST_KEY,
  readLast,
  readRecent,
  readReopen,
  RECENT_KEY,
  RECENT_MAX,
  recentLabel,
  RecentStore,
  REOPEN_KEY,
} from "./recent";

describe("recent storage", () => {
  it.each([
    ["nothing stored", null, []],
    ["not JSON", "{oops", []],
    ["not a list", '{"kind":"doc"}', []],
    [
      "entries that do not read as one are skipped",
      JSON.stringify([doc("/a.md"), { kind: "file", name: "x", path: "/x", ref: "r" }, 7]),
      [doc("/a.md")],
    ],
    ["extra fields are dropped", JSON.stringify([{ ...folder("/d"), extra: 1 }]), [folder("/d")]],
    [
      "at most RECENT_MAX",
      JSON.stringify(Array.from({ length: 14 }, (_, i) => doc(`/${i}.md`))),
      Array.from({ length: RECENT_MAX }, (_, i) => doc(`/${i}.md`)),
    ],
  ])("reads the list: %s", (_, stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [RECENT_KEY]: stored });
    expect(readRecent(storage)).toEqual(expected);
  });

  it.each([
    ["nothing stored", null, { doc: null, folder: null }],
    [
      "a part of the wrong kind is none",
      JSON.stringify({ doc: folder("/d"), folder: folder("/d") }),
      { doc: null, folder: folder("/d") },
    ],
    [
      "both",
      JSON.stringify({ doc: doc("/d/a.md"), folder: folder("/d") }),
      { doc: doc("/d/a.md"), folder: folder("/d") },
    ],
  ])("reads what was last open: %s", (_, stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [LAST_KEY]: stored });
    expect(readLast(storage)).toEqual(expected);
  });

  it.each([
    [null, true],
    ["true", true],
    ["false", false],
    ["junk", true],
  ])("reopening at start stored as %s reads as %s", (stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [REOPEN_KEY]: stored });
    expect(readReopen(storage)).toBe(expected);
  });

  it("keeps the latest first, once each, at most RECENT_MAX, and writes each change", () => {
    const storage = memoryStorage();
    const store = new RecentStore(storage);
    for (let i = 0; i < 12; i++) store.opened("doc", doc(`/${i}.md`));
    store.opened("doc", doc("/5.md"));
    store.opened("folder", folder("/d"));
    const paths = store.list().map((e) => e.path);
    expect(paths).toEqual([
      "/d",
      "/5.md",
      "/11.md",
      "/10.md",
      "/9.md",
      "/8.md",
      "/7.md",
      "/6.md",
      "/4.md",
      "/3.md",
    ]);
    expect(readRecent(storage)).toEqual(store.list());
    expect(readLast(storage)).toEqual({ doc: doc("/5.md"), folder: folder("/d") });
    // A later run reads the same memory, and what was open at its start stays put.
    const later = new RecentStore(storage);
    later.opened("doc", null);
    expect(later.atStart).toEqual({ doc: doc("/5.md"), folder: folder("/d") });
    expect(readLast(storage).doc).toBeNull();
  });

  it("stores a NUL-led exact ref as it is, and tells a doc from a folder of the same ref", () => {
    const storage = memoryStorage();
    const store = new RecentStore(storage);
    const exact = doc("/d/caf\uFFFD.md", "\u0000L2QvY2Fm6S5tZA");
    store.opened("doc", exact);
    store.opened("folder", { ...folder("/d/caf\uFFFD.md"), ref: exact.ref });
    expect(new RecentStore(storage).list()).toEqual([
      { ...folder("/d/caf\uFFFD.md"), ref: exact.ref },
      exact,
    ]);
    store.forget(exact);
    expect(store.list().map((e) => e.kind)).toEqual(["folder"]);
  });

  it("labels folders with a slash after them", () => {
    expect([doc("/d/a.md"), folder("/d"), folder("/")].map(recentLabel)).toEqual([
      "/d/a.md",
      "/d/",
      "/",
    ]);
  });
});
