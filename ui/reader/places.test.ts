import { describe, expect, it } from "vitest";
import type { DocRef } from "../sources/types";
import { Places } from "./places";
import { PLACES_KEY, SavedPlaces, type SavedPlace } from "./savedPlaces";

const doc = (path: string): DocRef => ({ name: path, path, ref: path });
const a = doc("/d/a.md");
const b = doc("/d/b.md");

describe("Places", () => {
  it("keeps a place per document and view, and opens a document where it was left", () => {
    const p = new Places();
    expect(p.arrive(a, "rendered")).toBeNull();
    p.remember(a, "rendered", 700);
    p.remember(a, "raw", 300);
    p.remember(b, "rendered", 50);
    expect(p.arrive(a, "rendered")).toEqual({ top: 700 });
    expect(p.arrive(a, "raw")).toEqual({ top: 300 });
    expect(p.arrive(doc("/d/a.md"), "rendered")).toEqual({ top: 700 });
    expect(p.arrive(b, "raw")).toBeNull();
  });

  it("puts a document that was expected where it was expected, once, and drops what was expected for another", () => {
    const p = new Places();
    p.remember(a, "rendered", 700);
    p.expect(a, { fragment: "usage" });
    expect(p.arrive(a, "rendered")).toEqual({ fragment: "usage" });
    expect(p.arrive(a, "rendered")).toEqual({ top: 700 });
    p.expect(b, { top: 10 });
    expect(p.arrive(a, "rendered")).toEqual({ top: 700 });
    expect(p.arrive(b, "rendered")).toBeNull();
  });

  it("opens a recent document where an earlier run left it, saying whether it changed since", () => {
    const kept: SavedPlace = { view: "rendered", heading: "use", offset: 40, version: "v1" };
    // What an earlier run kept.
    const stored = JSON.stringify({ [a.path]: kept });
    const storage = {
      getItem: (k: string) => (k === PLACES_KEY ? stored : null),
      setItem: () => {},
    };
    const p = new Places(new SavedPlaces(storage, () => []));
    expect(p.arrive(a, "rendered", "v1")).toEqual({ saved: kept, changed: false });
    expect(p.arrive(a, "rendered", "v2")).toEqual({ saved: kept, changed: true });
    expect(p.arrive(a, "rendered", null)).toEqual({ saved: kept, changed: true });
    expect(p.arrive(a, "raw", "v1")).toBeNull();
    // This run's place comes first, unless the document is opened as a recent one.
    p.remember(a, "rendered", 700);
    expect(p.arrive(a, "rendered", "v1")).toEqual({ top: 700 });
    p.expectSaved(a);
    expect(p.arrive(a, "rendered", "v1")).toEqual({ saved: kept, changed: false });
    // Opened as a recent one without a place from before: this run's.
    p.remember(b, "rendered", 50);
    p.expectSaved(b);
    expect(p.arrive(b, "rendered", "v1")).toEqual({ top: 50 });
  });
});
