import { describe, expect, it } from "vitest";
import {
  historyButtonOf,
  historyKeyOf,
  isMacPlatform,
  osName,
  saveKeyLabel,
  shortcutList,
  shortcutOf,
} from "./keys";

describe("shortcutOf", () => {
  const press = (key: string, mods: { meta?: boolean; ctrl?: boolean; shift?: boolean } = {}) => ({
    key,
    metaKey: mods.meta ?? false,
    ctrlKey: mods.ctrl ?? false,
    shiftKey: mods.shift ?? false,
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
    ["o", { ctrl: true }, "open"],
    ["p", { meta: true }, "print"],
    ["f", { ctrl: true }, "find"],
    ["f", {}, null],
    ["F", { ctrl: true, shift: true }, "findInFolder"],
    ["F", { meta: true, shift: true }, "findInFolder"],
    ["F", { shift: true }, null],
    ["g", { ctrl: true }, "findNext"],
    ["G", { ctrl: true, shift: true }, "findPrevious"],
    ["h", { ctrl: true }, "replace"],
    ["h", {}, null],
    ["P", { ctrl: true, shift: true }, "previewBeside"],
    ["p", { ctrl: true }, "print"],
    ["F3", {}, "findNext"],
    ["F3", { shift: true }, "findPrevious"],
    ["O", { ctrl: true, shift: true }, "outline"],
    ["F1", {}, "shortcuts"],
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

describe("historyKeyOf and historyButtonOf", () => {
  const press = (key: string, mods: string, target: string | null = "body") => ({
    key,
    altKey: mods.includes("alt"),
    ctrlKey: mods.includes("ctrl"),
    metaKey: mods.includes("meta"),
    shiftKey: mods.includes("shift"),
    target:
      target === null
        ? null
        : // "div+editable" stands for the editor's editing surface.
          ({
            localName: target.split("+")[0],
            isContentEditable: target.endsWith("+editable"),
          } as unknown as EventTarget),
  });

  it.each([
    ["ArrowLeft", "alt", "body", "back"],
    ["ArrowRight", "alt", "article", "forward"],
    ["ArrowLeft", "alt", null, "back"],
    ["ArrowLeft", "", "body", null],
    ["ArrowLeft", "alt shift", "body", null],
    ["ArrowRight", "alt ctrl", "body", null],
    ["ArrowLeft", "alt meta", "body", null],
    ["ArrowLeft", "alt", "textarea", null],
    ["ArrowRight", "alt", "input", null],
    ["ArrowLeft", "alt", "div+editable", null],
    ["ArrowUp", "alt", "body", null],
  ])("%s with %j in %s is %s", (key, mods, target, step) => {
    expect(historyKeyOf(press(key, mods, target))).toBe(step);
  });

  it.each([
    [0, null],
    [1, null],
    [2, null],
    [3, "back"],
    [4, "forward"],
  ])("mouse button %i is %s", (button, step) => {
    expect(historyButtonOf({ button })).toBe(step);
  });
});

describe("shortcutList", () => {
  const find = (folder: boolean, mac: boolean) =>
    shortcutList(mac, true, folder)
      .find((g) => g.title === "Find")!
      .lines.map((l) => `${l.keys}: ${l.does}`);

  it("lists Find in Folder only while a folder is open", () => {
    expect(find(false, false)).not.toContain("Ctrl+Shift+F: Find in the folder");
    expect(find(true, false)[1]).toBe("Ctrl+Shift+F: Find in the folder");
    expect(find(true, true)[1]).toBe("⇧⌘F: Find in the folder");
  });
});
