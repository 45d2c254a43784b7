import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { FALLBACK_TOKENS } from "../appearance/presets";
import { buildExportHtml } from "./buildExportHtml";
import { composeExport } from "./composeExport";
import { ALERT_ICONS, exportExtrasCss, PALETTE } from "./extrasCss";

const viewCss = readFileSync("ui/appearance/extras.css", "utf8");

describe("the export's extras stylesheet", () => {
  it("carries the view's palette, both modes, and the alerts' icons", () => {
    const css = exportExtrasCss(null);
    for (const [name, value] of Object.entries(PALETTE.light)) {
      expect(viewCss).toContain(`--${name}: ${value};`);
      expect(css.split("@media")[0]).toContain(`--${name}: ${value};`);
    }
    for (const [name, value] of Object.entries(PALETTE.dark)) {
      expect(viewCss).toContain(`--${name}: ${value};`);
      expect(css.split("@media")[1]).toContain(`--${name}: ${value};`);
    }
    expect(Object.keys(ALERT_ICONS)).toEqual(["note", "tip", "important", "warning", "caution"]);
    for (const [kind, icon] of Object.entries(ALERT_ICONS)) {
      expect(viewCss).toContain(icon);
      expect(css).toContain(
        `.markdown-alert-${kind} { --alert: var(--alert-${kind}); --alert-icon: ${icon}; }`,
      );
      // Nothing in an icon can close the style element or leave the data address.
      expect(icon).not.toMatch(/[<>]/);
    }
  });

  it("derives a theme's token colours from its tokens, and falls back for unusable ones", () => {
    const css = exportExtrasCss({ ...FALLBACK_TOKENS, accent: "#123456", dim: "</style><script>" });
    expect(css).toContain("--syn-keyword: #123456;");
    expect(css).toContain(`--syn-comment: ${FALLBACK_TOKENS.dim};`);
    expect(css).not.toContain("</style>");
    expect(css).not.toContain("@media");
  });

  it("goes into an export of an extended document only", () => {
    const base = {
      doc: { name: "a.md", path: "/a.md" },
      body: "<p>x</p>",
      working: null,
      themeName: null,
    };
    const plain = buildExportHtml(composeExport(base));
    const extended = buildExportHtml(composeExport({ ...base, extended: true }));
    expect(plain).not.toContain("hljs");
    expect(extended).toContain(".hljs-keyword");
    expect(extended.split("\n")).toHaveLength(
      plain.split("\n").length + exportExtrasCss(null).split("\n").length - 1,
    );
  });
});
