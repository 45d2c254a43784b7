import { describe, expect, it } from "vitest";
import { BUILTIN_THEMES } from "../appearance/presets";
import { themeCss } from "../appearance/themeCss";
import { describeHtml } from "../render/document";
import { PACKAGE_VERSION } from "../testing/packageVersion";
import { composeExport, exportBody, type ExportState } from "./composeExport";

const parchment = BUILTIN_THEMES[0]!;

const state: ExportState = {
  doc: { name: "plan.md", path: "/Users/me/notes/plan.md" },
  body: "<h1>Saved</h1>",
  working: null,
  themeName: null,
};

describe("composeExport", () => {
  it("gathers an unthemed export of the finished body, without theme fields", () => {
    const options = composeExport(state);
    expect(options).toEqual({
      title: "plan.md",
      sourceName: "/Users/me/notes/plan.md",
      version: PACKAGE_VERSION,
      bodyHtml: "<h1>Saved</h1>",
    });
    expect("themeCss" in options).toBe(false);
    expect("themeName" in options).toBe(false);
  });

  it("carries the working theme's stylesheet and the active name", () => {
    const working = { ...parchment.tokens, baseSize: 20 };
    const options = composeExport({ ...state, working, themeName: "Parchment" });
    expect(options.themeCss).toBe(themeCss(working));
    expect(options.themeCss).toContain("font-size: 20px;");
    expect(options.themeName).toBe("Parchment");
  });

  it("names a working theme without a name custom", () => {
    const options = composeExport({ ...state, working: { bg: "#000000" } });
    expect(options.themeName).toBe("custom");
    expect(options.themeCss).toBe(themeCss({ bg: "#000000" }));
  });
});

describe("exportBody", () => {
  it.each([
    [
      "rendered HTML, as the view keeps it",
      describeHtml('<h1>T</h1><p onclick="x()">a</p>'),
      '<h1 id="t">T</h1><p>a</p>',
    ],
    [
      "text shown as it is, escaped",
      { kind: "plain", text: "a<b & c" } as const,
      '<pre class="ivrel-plain">a&lt;b &amp; c</pre>',
    ],
    ["an emptied text", { kind: "plain", text: "" } as const, '<pre class="ivrel-plain"></pre>'],
  ])("writes %s", (_label, document, body) => {
    expect(exportBody(document)).toBe(body);
  });
});
