import { describe, expect, it } from "vitest";
import { isControlKey, singleKeyOf, type KeyPress } from "./singleKeys";

type Mods = Partial<Omit<KeyPress, "key">> & { altGraph?: boolean };

const press = (key: string, mods: Mods = {}): KeyPress => ({
  key,
  ctrlKey: mods.ctrlKey ?? false,
  metaKey: mods.metaKey ?? false,
  altKey: mods.altKey ?? false,
  shiftKey: mods.shiftKey ?? false,
  isComposing: mods.isComposing ?? false,
  keyCode: mods.keyCode ?? 0,
  getModifierState: (m) => m === "AltGraph" && (mods.altGraph ?? false),
});

describe("singleKeyOf", () => {
  it.each([
    ["j", {}, "lineDown"],
    ["ArrowDown", {}, "lineDown"],
    ["k", {}, "lineUp"],
    ["ArrowUp", {}, "lineUp"],
    [" ", {}, "pageDown"],
    [" ", { shiftKey: true }, "pageUp"],
    ["d", {}, "halfDown"],
    ["u", {}, "halfUp"],
    ["G", { shiftKey: true }, "bottom"],
    ["Home", {}, "top"],
    ["End", {}, "bottom"],
    ["]", {}, "nextHeading"],
    ["[", {}, "previousHeading"],
    ["}", { shiftKey: true }, "nextSection"],
    ["{", { shiftKey: true }, "previousSection"],
    // AltGr, which some layouts need for brackets, is no command modifier.
    ["]", { altGraph: true, ctrlKey: true, altKey: true }, "nextHeading"],
    ["/", {}, "find"],
    ["n", {}, "findNext"],
    ["N", { shiftKey: true }, "findPrevious"],
    ["H", { shiftKey: true }, "back"],
    ["L", { shiftKey: true }, "forward"],
    ["o", {}, "outline"],
    ["t", {}, "tree"],
    ["?", { shiftKey: true }, "shortcuts"],
    ["f", {}, "hints"],
    ["F", { shiftKey: true }, "hintsOutside"],
  ] as const)("%j with %j is %s", (key, mods, command) => {
    expect(singleKeyOf(press(key, mods))).toEqual({ type: "command", command });
  });

  it.each([
    ["j", { ctrlKey: true }],
    ["f", { metaKey: true }],
    ["H", { altKey: true, shiftKey: true }],
    ["ArrowDown", { altKey: true }],
    // Shift with the arrows, Home and End selects.
    ["ArrowDown", { shiftKey: true }],
    ["End", { shiftKey: true }],
    // An input method's composition is never a command.
    ["j", { isComposing: true }],
    ["j", { keyCode: 229 }],
    // Case counts, and unmapped keys are nobody's.
    ["J", { shiftKey: true }],
    ["h", {}],
    ["l", {}],
    ["Enter", {}],
    ["Escape", {}],
    ["constructor", {}],
  ] as const)("%j with %j is nothing", (key, mods) => {
    expect(singleKeyOf(press(key, mods))).toEqual({ type: "none" });
  });

  it("reads gg as the top: a first g waits, and anything else drops it", () => {
    expect(singleKeyOf(press("g"))).toEqual({ type: "pending" });
    expect(singleKeyOf(press("g"), true)).toEqual({ type: "command", command: "top" });
    expect(singleKeyOf(press("j"), true)).toEqual({ type: "command", command: "lineDown" });
    expect(singleKeyOf(press("x"), true)).toEqual({ type: "none" });
    expect(singleKeyOf(press("g", { ctrlKey: true }), true)).toEqual({ type: "none" });
  });
});

describe("isControlKey", () => {
  it.each([
    [" ", true],
    ["Enter", true],
    ["ArrowLeft", true],
    ["Home", true],
    ["End", true],
    ["j", false],
    ["/", false],
  ])("%j: %s", (key, control) => {
    expect(isControlKey(key)).toBe(control);
  });
});
