import { describe, expect, it } from "vitest";
import { isMacPlatform, osName, saveKeyLabel, shortcutOf } from "./keys";

describe("shortcutOf", () => {
  const press = (key: string, mods: { meta?: boolean; ctrl?: boolean } = {}) => ({
    key,
    metaKey: mods.meta ?? false,
    ctrlKey: mods.ctrl ?? false,
  });

  it.each([
    ["s", { ctrl: true }, "save"],
    ["s", { meta: true }, "save"],
    ["=", { ctrl: true }, "zoomIn"],
    ["+", { meta: true }, "zoomIn"],
    ["-", { ctrl: true }, "zoomOut"],
    ["0", { ctrl: true, meta: true }, "zoomReset"],
    ["S", { ctrl: true }, null],
    ["s", {}, null],
    ["=", {}, null],
    ["a", { ctrl: true }, "selectAll"],
    ["a", { meta: true }, "selectAll"],
    ["A", { ctrl: true }, null],
    ["a", {}, null],
    ["z", { ctrl: true }, null],
    ["Enter", { meta: true }, null],
  ])("%j with %j is %s", (key, mods, shortcut) => {
    expect(shortcutOf(press(key, mods))).toBe(shortcut);
  });
});

describe("platform labels", () => {
  it.each([
    [
      { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)" },
      "macOS",
      "⌘S",
    ],
    [{ platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, "Linux", "Ctrl+S"],
    [
      { platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)" },
      "Windows",
      "Ctrl+S",
    ],
    [{ platform: "", userAgent: "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)" }, "macOS", "⌘S"],
    [{}, "Linux", "Ctrl+S"],
  ])("%j runs on %s and saves with %s", (nav, os, label) => {
    expect(osName(nav)).toBe(os);
    expect(saveKeyLabel(isMacPlatform(nav))).toBe(label);
  });
});
