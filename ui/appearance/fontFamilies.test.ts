import { afterEach, describe, expect, it } from "vitest";
import type { HostBridge } from "../sources/types";
import { FONTS } from "./__fixtures__/fontStacks";
import {
  familiesOf,
  fitFamiliesToHost,
  laidOutFamilies,
  LIST_PROPERTIES,
  resetFamiliesForTest,
  withoutFamilies,
} from "./fontFamilies";
import { BUILTIN_THEMES } from "./presets";
import { themeCss, themeVars } from "./themeCss";

const UI = "-apple-system, BlinkMacSystemFont, Segoe UI, Roboto, sans-serif";
const MONO = "ui-monospace, Menlo, monospace";
const MATH = '"STIX Two Math", "Latin Modern Math", "DejaVu Math TeX Gyre", math';

/** A bridge answering "shell:fonts.unresolved" with `answer` (an Error: a refusal). */
function bridgeAnswering(answer: unknown): HostBridge & { asked: unknown[] } {
  const asked: unknown[] = [];
  return {
    asked,
    invoke(command: string, args?: Record<string, unknown>) {
      expect(command).toBe("shell:fonts.unresolved");
      asked.push(args?.families);
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
  } as HostBridge & { asked: unknown[] };
}

/** A root element holding the page's three lists, as palette.css gives them. */
function rootWithLists(): HTMLElement {
  const root = document.createElement("div");
  root.style.setProperty("--ui-font", UI);
  root.style.setProperty("--mono-font", MONO);
  root.style.setProperty("--math-font", MATH);
  document.body.append(root);
  return root;
}

afterEach(() => {
  resetFamiliesForTest();
  document.body.replaceChildren();
});

describe("familiesOf", () => {
  it("names the families a list looks up, not its keywords or var() parts", () => {
    const cases: [string, string[]][] = [
      [UI, ["-apple-system", "BlinkMacSystemFont", "Segoe UI", "Roboto"]],
      [
        FONTS["Monospace"]!,
        ["Cascadia Code", "Source Code Pro", "Menlo", "Consolas", "DejaVu Sans Mono"],
      ],
      [MATH, ["STIX Two Math", "Latin Modern Math", "DejaVu Math TeX Gyre"]],
      ["'A, B', \"C\"", ["A, B", "C"]],
      ["  Segoe   UI ,serif", ["Segoe UI"]],
      ["var(--doc-font-body, Menlo, monospace)", ["Menlo"]],
      ["inherit", []],
      ["'broken", []],
      ["", []],
    ];
    for (const [list, families] of cases) expect(familiesOf(list), list).toEqual(families);
  });
});

describe("withoutFamilies", () => {
  it("leaves out the unresolved families and keeps everything else as written", () => {
    const gone = new Set(["segoe ui", "roboto", "menlo", "blinkmacsystemfont", "a, b"]);
    const cases: [string, string][] = [
      [UI, "-apple-system, sans-serif"],
      [MONO, "ui-monospace, monospace"],
      ["'Segoe UI', \"Menlo\", serif", "serif"],
      ["'A, B', C", "C"],
      ["SEGOE UI, serif", "serif"],
      ["var(--x, Menlo, monospace)", "var(--x, monospace)"],
      // A name closing a var() is part of it, not a family by itself: kept.
      ["var(--x, Menlo)", "var(--x, Menlo)"],
      ["Charter, serif", "Charter, serif"],
      // Nothing would be left: the list stays as it is.
      ["Menlo, Roboto", "Menlo, Roboto"],
    ];
    for (const [list, fitted] of cases) expect(withoutFamilies(list, gone), list).toBe(fitted);
  });
});

describe("fitFamiliesToHost", () => {
  it("asks once for the page's and the stacks' families and fits the lists and the themes applied", async () => {
    const root = rootWithLists();
    const bridge = bridgeAnswering(["Segoe UI", "BLINKMACSYSTEMFONT", "Menlo", "Cascadia Code", 7]);
    await fitFamiliesToHost(bridge, root);

    const asked = bridge.asked[0] as string[];
    expect(bridge.asked).toHaveLength(1);
    for (const family of [
      "-apple-system",
      "Segoe UI",
      "Menlo",
      "STIX Two Math",
      "Charter",
      "Seravek",
    ])
      expect(asked).toContain(family);
    expect(asked).not.toContain("sans-serif");
    expect(asked).not.toContain("ui-monospace");
    expect(new Set(asked.map((f) => f.toLowerCase())).size).toBe(asked.length);

    expect(root.style.getPropertyValue("--ui-font")).toBe("-apple-system, Roboto, sans-serif");
    expect(root.style.getPropertyValue("--mono-font")).toBe("ui-monospace, monospace");
    expect(root.style.getPropertyValue("--math-font")).toBe(MATH);

    const tokens = BUILTIN_THEMES[0]!.tokens;
    expect(themeVars({ ...tokens, fontMono: FONTS["Monospace"]! })["--doc-font-mono"]).toBe(
      "ui-monospace, 'Source Code Pro', Consolas, 'DejaVu Sans Mono', monospace",
    );
    expect(laidOutFamilies(UI)).toBe("-apple-system, Roboto, sans-serif");
    // An export is for other machines: its lists stay as the theme has them.
    expect(themeCss({ ...tokens, fontMono: FONTS["Monospace"]! })).toContain(FONTS["Monospace"]!);
  });

  it("leaves every list as written when the host refuses or answers nothing usable", async () => {
    for (const answer of [new Error("not allowed"), null, { missing: ["Menlo"] }, []]) {
      const root = rootWithLists();
      await fitFamiliesToHost(bridgeAnswering(answer), root);
      for (const name of LIST_PROPERTIES) {
        expect(root.style.getPropertyValue(name), String(answer)).toBe(
          { "--ui-font": UI, "--mono-font": MONO, "--math-font": MATH }[name],
        );
      }
      expect(laidOutFamilies(UI)).toBe(UI);
    }
  });
});
