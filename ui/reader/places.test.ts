import { describe, expect, it } from "vitest";
import type { DocRef } from "../sources/types";
import { Places } from "./places";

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
});
