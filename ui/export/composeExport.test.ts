import { describe, expect, it } from "vitest";
import { BUILTIN_THEMES, themeCss } from "../appearance/themes";
import { PACKAGE_VERSION } from "../testing/packageVersion";
import { composeExport, type ExportRenderers, type ExportState } from "./composeExport";

const renderers: ExportRenderers = {
  renderMarkdown: (text) => `<md>${text}</md>`,
  renderPlain: (text) => `<plain>${text}</plain>`,
  isMarkdownName: (name) => /\.(md|markdown|mdown)$/i.test(name),
};

const parchment = BUILTIN_THEMES[0]!;

const state: ExportState = {
  doc: { name: "plan.md", path: "/Users/me/notes/plan.md" },
  text: "# Saved",
  editBuffer: null,
  working: null,
  themeName: null,
};

describe("composeExport", () => {
  it("gathers an unthemed export of the loaded text, without theme fields", () => {
    const options = composeExport(state, renderers);
    expect(options).toEqual({
      title: "plan.md",
      sourceName: "/Users/me/notes/plan.md",
      version: PACKAGE_VERSION,
      bodyHtml: "<md># Saved</md>",
    });
    expect("themeCss" in options).toBe(false);
    expect("themeName" in options).toBe(false);
  });

  it.each([
    ["an edited buffer", "# Edited", "<md># Edited</md>"],
    ["an unchanged buffer", "# Saved", "<md># Saved</md>"],
    ["an emptied buffer", "", "<md></md>"],
  ])("exports %s while editing", (_label, editBuffer, bodyHtml) => {
    expect(composeExport({ ...state, editBuffer }, renderers).bodyHtml).toBe(bodyHtml);
  });

  it("renders a document that is not Markdown as plain text", () => {
    const doc = { name: "notes.txt", path: "/tmp/notes.txt" };
    expect(composeExport({ ...state, doc, text: "a<b" }, renderers)).toMatchObject({
      title: "notes.txt",
      sourceName: "/tmp/notes.txt",
      bodyHtml: "<plain>a<b</plain>",
    });
  });

  it("carries the working theme's stylesheet and the active name", () => {
    const working = { ...parchment.tokens, baseSize: 20 };
    const options = composeExport({ ...state, working, themeName: "Parchment" }, renderers);
    expect(options.themeCss).toBe(themeCss(working));
    expect(options.themeCss).toContain("font-size: 20px;");
    expect(options.themeName).toBe("Parchment");
  });

  it("names a working theme without a name custom", () => {
    const options = composeExport({ ...state, working: { bg: "#000000" } }, renderers);
    expect(options.themeName).toBe("custom");
    expect(options.themeCss).toBe(themeCss({ bg: "#000000" }));
  });
});
