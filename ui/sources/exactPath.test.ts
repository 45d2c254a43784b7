import { describe, expect, it } from "vitest";
import { isExactForm, shownPath } from "./exactPath";

const R = "\uFFFD";

describe("shownPath", () => {
  // The host's own text for the same bytes: one U+FFFD per maximal invalid subpart.
  it.each([
    ["/home/me/notes.md", "/home/me/notes.md"],
    ["/d/100%25.md", "/d/100%25.md"], // not an exact form: left alone
    ["\0/d/caf%E9.md", `/d/caf${R}.md`],
    ["\0/d/100%25%FF", `/d/100%${R}`],
    ["\0%E2%82", R],
    ["\0%E2%82/x", `${R}/x`],
    ["\0%F1%80%80A", `${R}A`],
    ["\0%C0%AF", R + R],
    ["\0%ED%A0%80", R + R + R],
    ["\0\u00E4%FF\u00E4 \u{1F600}", `\u00E4${R}\u00E4 \u{1F600}`],
    ["\0caf%e9/d%FF/in.md", `caf${R}/d${R}/in.md`],
  ])("shows %j as %j", (ref, shown) => {
    expect(shownPath(ref)).toBe(shown);
  });

  it("tells exact forms by their leading NUL", () => {
    expect(["\0/a%FF", "/a", "", "a\0"].map(isExactForm)).toEqual([true, false, false, false]);
  });
});
