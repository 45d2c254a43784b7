// Single-key navigation: which command a key press without Control, Alt or
// Meta stands for in the document view (scrolling, headings, find, history,
// the panes, link hints), and how the keyboard shortcuts window lists them.
import type { ShortcutGroup } from "../platform/keys";

export type SingleKey =
  | "lineDown"
  | "lineUp"
  | "pageDown"
  | "pageUp"
  | "halfDown"
  | "halfUp"
  | "top"
  | "bottom"
  | "nextHeading"
  | "previousHeading"
  | "nextSection"
  | "previousSection"
  | "find"
  | "findNext"
  | "findPrevious"
  | "back"
  | "forward"
  | "outline"
  | "tree"
  | "shortcuts"
  | "hints"
  | "hintsOutside";

/** The part of a key press the mapping reads. */
export type KeyPress = Pick<
  KeyboardEvent,
  "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "isComposing"
> & { readonly keyCode?: number; readonly getModifierState?: (key: string) => boolean };

const KEYS: Readonly<Record<string, SingleKey>> = {
  j: "lineDown",
  ArrowDown: "lineDown",
  k: "lineUp",
  ArrowUp: "lineUp",
  d: "halfDown",
  u: "halfUp",
  G: "bottom",
  Home: "top",
  End: "bottom",
  "]": "nextHeading",
  "[": "previousHeading",
  "}": "nextSection",
  "{": "previousSection",
  "/": "find",
  n: "findNext",
  N: "findPrevious",
  H: "back",
  L: "forward",
  o: "outline",
  t: "tree",
  "?": "shortcuts",
  f: "hints",
  F: "hintsOutside",
};

/** Whether the press is part of an input method's composition, which is never a command. */
export function isComposing(event: KeyPress): boolean {
  // 229 is what engines give the keydown that an input method takes.
  return event.isComposing || event.keyCode === 229;
}

/**
 * Whether Control, Alt or Meta is held: the press is a shortcut then, not a
 * single key. AltGr, which some layouts need for brackets and braces, counts
 * as none of them.
 */
export function hasCommandModifier(event: KeyPress): boolean {
  if (event.getModifierState?.("AltGraph")) return false;
  return event.ctrlKey || event.metaKey || event.altKey;
}

/** What a key press means, given whether a "g" came just before it. */
export type SingleKeyStep =
  | { readonly type: "command"; readonly command: SingleKey }
  /** A first "g": the next press decides. */
  | { readonly type: "pending" }
  | { readonly type: "none" };

const NONE: SingleKeyStep = { type: "none" };

/**
 * The command `event` stands for. `afterG` says a lone "g" came just before:
 * a second "g" goes to the top, and any other key drops the "g" and means
 * what it means alone. Keys are compared by their character value, exactly
 * and case-sensitively ("G" is the bottom, "g" the first half of "gg").
 */
export function singleKeyOf(event: KeyPress, afterG = false): SingleKeyStep {
  if (isComposing(event) || hasCommandModifier(event)) return NONE;
  const { key } = event;
  if (key === "g") return afterG ? { type: "command", command: "top" } : { type: "pending" };
  if (key === " ") return { type: "command", command: event.shiftKey ? "pageUp" : "pageDown" };
  // Shift with the arrows, Home and End selects text: those are not ours.
  if (event.shiftKey && (key.startsWith("Arrow") || key === "Home" || key === "End")) return NONE;
  const command = Object.hasOwn(KEYS, key) ? KEYS[key] : undefined;
  return command ? { type: "command", command } : NONE;
}

/** The keys a focused button, link or other control acts on itself. */
export function isControlKey(key: string): boolean {
  return (
    key === " " || key === "Enter" || key.startsWith("Arrow") || key === "Home" || key === "End"
  );
}

/** The heading the keyboard shortcuts window lists these keys under. */
export const SINGLE_KEY_TITLE = "Single-Key Navigation";

/** The keys as the keyboard shortcuts window lists them. */
export const SINGLE_KEY_GROUP: ShortcutGroup = {
  title: SINGLE_KEY_TITLE,
  lines: [
    { keys: "j / ↓", does: "Scroll down a line" },
    { keys: "k / ↑", does: "Scroll up a line" },
    { keys: "Space / Shift+Space", does: "Scroll down or up a page" },
    { keys: "d / u", does: "Scroll down or up half a page" },
    { keys: "gg / Home", does: "Go to the top" },
    { keys: "G / End", does: "Go to the bottom" },
    { keys: "] / [", does: "Next or previous heading" },
    { keys: "} / {", does: "Next or previous section" },
    { keys: "/", does: "Find in the document" },
    { keys: "n / N", does: "Next or previous match" },
    { keys: "H / L", does: "Back or forward" },
    { keys: "o", does: "Go to the outline" },
    { keys: "t", does: "Go to the folder tree" },
    { keys: "Esc", does: "Back to the document" },
    { keys: "f", does: "Follow a link by its label" },
    { keys: "F", does: "Open a link with the desktop" },
    { keys: "?", does: "Keyboard shortcuts" },
  ],
};
