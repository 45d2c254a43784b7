import { describe, expect, it } from "vitest";
import type { DocRef } from "../sources/types";
import type { KeyStorage } from "../platform/storage";
import type { RecentEntry } from "./recent";
import { PLACES_KEY, readPlaces, SavedPlaces, type SavedPlace } from "./savedPlaces";

function storageWith(values: Record<string, string>): KeyStorage & { values: typeof values } {
  return {
    values,
    getItem: (k) => values[k] ?? null,
    setItem: (k, v) => void (values[k] = v),
  };
}

const doc = (path: string): DocRef => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: path,
});
const recent = (...paths: string[]): RecentEntry[] =>
  paths.map((p) => ({ kind: "doc", name: p, path: p, ref: p }));
const place: SavedPlace = { view: "rendered", heading: "use", offset: 40, version: "v1" };

describe("readPlaces", () => {
  it.each([
    ["nothing stored", null, {}],
    ["not JSON", "{oops", {}],
    ["a list", "[]", {}],
    ["a number", "7", {}],
    ["a good place", JSON.stringify({ "/a.md": place }), { "/a.md": place }],
    [
      "a place above any heading, version unknown",
      JSON.stringify({ "/a.md": { view: "raw", heading: null, offset: 0, version: null } }),
      { "/a.md": { view: "raw", heading: null, offset: 0, version: null } },
    ],
    [
      "bad places beside a good one",
      JSON.stringify({
        "/a.md": place,
        "/view.md": { ...place, view: "editor" },
        "/heading.md": { ...place, heading: 3 },
        "/negative.md": { ...place, offset: -1 },
        "/text.md": { ...place, offset: "40" },
        "/version.md": { ...place, version: 2 },
        "/missing.md": { view: "rendered", heading: "use" },
        "/null.md": null,
      }),
      { "/a.md": place },
    ],
  ])("reads %s", (_what, stored, places) => {
    const s = storageWith(stored === null ? {} : { [PLACES_KEY]: stored });
    expect(Object.fromEntries(readPlaces(s))).toEqual(places);
  });

  it("reads nothing from storage that refuses to be read", () => {
    const refusing: KeyStorage = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {},
    };
    expect(readPlaces(refusing).size).toBe(0);
  });
});

describe("SavedPlaces", () => {
  it("keeps the places of the recent documents only, for the next run", () => {
    const s = storageWith({ [PLACES_KEY]: JSON.stringify({ "/gone.md": place }) });
    let list = recent("/a.md", "/b.md");
    const saved = new SavedPlaces(s, () => list);
    expect(saved.recall(doc("/gone.md"), "rendered")).toEqual(place);
    saved.keep(doc("/a.md"), place);
    saved.keep(doc("/elsewhere.md"), place);
    // The next run reads what this one kept: a recent document's place alone.
    expect(Object.keys(JSON.parse(s.values[PLACES_KEY]!))).toEqual(["/a.md"]);
    const next = new SavedPlaces(s, () => list);
    expect(next.recall(doc("/a.md"), "rendered")).toEqual(place);
    expect(next.recall(doc("/a.md"), "raw")).toBeNull();
    expect(next.recall(doc("/b.md"), "rendered")).toBeNull();
    // A document that leaves the list loses its place at the next write.
    list = recent("/b.md");
    next.keep(doc("/b.md"), { ...place, heading: null, offset: 10 });
    expect(Object.keys(JSON.parse(s.values[PLACES_KEY]!))).toEqual(["/b.md"]);
  });

  it("writes only when the place changed", () => {
    let writes = 0;
    const s: KeyStorage = { getItem: () => null, setItem: () => void writes++ };
    const saved = new SavedPlaces(s, () => recent("/a.md"));
    saved.keep(doc("/a.md"), place);
    saved.keep(doc("/a.md"), { ...place });
    expect(writes).toBe(1);
    saved.keep(doc("/a.md"), { ...place, offset: 41 });
    expect(writes).toBe(2);
  });
});
