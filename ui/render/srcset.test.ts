import { describe, expect, it } from "vitest";
import { parseSrcset, srcsetText } from "./srcset";

describe("parseSrcset", () => {
  // Each list as the engine's parser reads it: its candidates, or null where
  // it would drop any of them.
  it.each<[string, [string, string][] | null]>([
    [
      "a.png 1x, b.png 2x,c.png 3x",
      [
        ["a.png", "1x"],
        ["b.png", "2x"],
        ["c.png", "3x"],
      ],
    ],
    [
      "a.png 1x,/.image/web/x",
      [
        ["a.png", "1x"],
        ["/.image/web/x", ""],
      ],
    ],
    ["a.png,b.png", [["a.png,b.png", ""]]],
    [
      "a.png, b.png 480w",
      [
        ["a.png", ""],
        ["b.png", "480w"],
      ],
    ],
    [",a.png,,", [["a.png", ""]]],
    [
      "a.png\t2x,\nb.png",
      [
        ["a.png", "2x"],
        ["b.png", ""],
      ],
    ],
    ["data:image/png;base64,AAA= 1x", [["data:image/png;base64,AAA=", "1x"]]],
    ["a.png 1.50x", [["a.png", "1.5x"]]],
    ["a.png 1e1x", [["a.png", "10x"]]],
    ["a.png 100w 50h", [["a.png", "100w"]]],
    // The list that loads a web image behind the page's back: the engine
    // drops "a.png z" and keeps the second candidate.
    ["a.png z,/.image/web/http%3A%2F%2F127.0.0.1%2Fx.png", null],
    ["a.png 1x (z,/.image/web/x) 2x", null],
    ["a.png 1x 2x", null],
    ["a.png 100w 2x", null],
    ["a.png 0w", null],
    ["a.png -1x", null],
    ["a.png 10h", null],
    ["", null],
    [" , ,", null],
  ])("%j", (srcset, expected) => {
    const got = parseSrcset(srcset);
    expect(got && got.map((c) => [c.address, c.descriptor])).toEqual(expected);
  });
});

describe("srcsetText", () => {
  it("writes candidates the engine reads back unchanged, whatever their addresses hold", () => {
    const candidates = [
      { address: "/.image/file/a,b.png", descriptor: "1x" },
      { address: "/.image/file/trailing,,", descriptor: "2x" },
      { address: "blob:x/my pic.png", descriptor: "" },
      { address: "data:image/png;base64,AAA=", descriptor: "640w" },
    ];
    const text = srcsetText(candidates);
    expect(text).toBe(
      "/.image/file/a,b.png 1x, /.image/file/trailing%2C%2C 2x, blob:x/my%20pic.png, " +
        "data:image/png;base64,AAA= 640w",
    );
    expect(parseSrcset(text)).toEqual([
      { address: "/.image/file/a,b.png", descriptor: "1x" },
      { address: "/.image/file/trailing%2C%2C", descriptor: "2x" },
      { address: "blob:x/my%20pic.png", descriptor: "" },
      { address: "data:image/png;base64,AAA=", descriptor: "640w" },
    ]);
  });
});
