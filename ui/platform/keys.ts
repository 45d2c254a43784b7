// Platform-dependent key labels and the window's keyboard shortcuts.
import { SINGLE_KEY_GROUP } from "../keyboard/singleKeys";

/** The parts of `navigator` that tell the platform. */
export interface PlatformHints {
  readonly platform?: string;
  readonly userAgent?: string;
}

/** True where the page runs on macOS (or another Apple system with a ⌘ key). */
export function isMacPlatform(nav: PlatformHints): boolean {
  const hint = `${nav.platform ?? ""} ${nav.userAgent ?? ""}`;
  return /Mac|iPhone|iPad|iPod/.test(hint);
}

/** The operating system's name for the version label: "macOS", "Windows" or "Linux". */
export function osName(nav: PlatformHints): string {
  if (isMacPlatform(nav)) return "macOS";
  const hint = `${nav.platform ?? ""} ${nav.userAgent ?? ""}`;
  return /Win/.test(hint) ? "Windows" : "Linux";
}

/** How the save shortcut is written in labels and messages. */
export function saveKeyLabel(mac: boolean): string {
  return mac ? "⌘S" : "Ctrl+S";
}

export type Shortcut =
  | "save"
  | "zoomIn"
  | "zoomOut"
  | "zoomReset"
  | "open"
  | "print"
  | "find"
  | "findInFolder"
  | "findNext"
  | "findPrevious"
  | "replace"
  | "previewBeside"
  | "outline"
  | "shortcuts"
  | "selectAll";

/**
 * The shortcut a key press stands for, or null. Meta or Control must be held,
 * except for the function keys (F1, F3 and Shift+F3); the key's character
 * value is compared exactly (Shift+S gives "S": no shortcut, Shift+G gives "G":
 * find previous), and other modifiers are not looked at.
 */
export function shortcutOf(
  event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey"> & { readonly shiftKey?: boolean },
): Shortcut | null {
  if (event.key === "F3") return event.shiftKey ? "findPrevious" : "findNext";
  if (event.key === "F1") return "shortcuts";
  if (!event.metaKey && !event.ctrlKey) return null;
  switch (event.key) {
    case "s":
      return "save";
    case "=":
    case "+":
      return "zoomIn";
    case "-":
      return "zoomOut";
    case "0":
      return "zoomReset";
    case "o":
      return "open";
    case "p":
      return "print";
    case "f":
      return "find";
    case "F":
      return "findInFolder";
    case "g":
      return "findNext";
    case "G":
      return "findPrevious";
    case "h":
      return "replace";
    case "P":
      return "previewBeside";
    case "O":
      return "outline";
    case "a":
      return "selectAll";
    default:
      return null;
  }
}

/** A step through the reader's history. */
export type HistoryStep = "back" | "forward";

/**
 * Alt+Left goes back and Alt+Right forward, with no other modifier; not in a
 * text field or the editor, where they belong to the caret.
 */
export function historyKeyOf(
  event: Pick<KeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey" | "target">,
): HistoryStep | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  const target = event.target as { localName?: string; isContentEditable?: boolean } | null;
  if (target?.localName === "textarea" || target?.localName === "input") return null;
  if (target?.isContentEditable) return null;
  if (event.key === "ArrowLeft") return "back";
  if (event.key === "ArrowRight") return "forward";
  return null;
}

/** The mouse's back (button 3) and forward (button 4) buttons, as the page sees them. */
export function historyButtonOf(event: Pick<MouseEvent, "button">): HistoryStep | null {
  if (event.button === 3) return "back";
  if (event.button === 4) return "forward";
  return null;
}

/** One line of the keyboard shortcuts window. */
export interface ShortcutLine {
  /** The keys as this platform writes them; several ways are joined by " / ". */
  readonly keys: string;
  readonly does: string;
}

export interface ShortcutGroup {
  readonly title: string;
  readonly lines: readonly ShortcutLine[];
}

/**
 * Every keyboard shortcut of the window, grouped, as the keyboard shortcuts
 * window lists them: with ⌘ on macOS, Ctrl elsewhere. `native` adds the keys
 * of the desktop window itself (closing, quitting, full screen); `folder`
 * (a folder is open) adds Find in Folder.
 */
export function shortcutList(mac: boolean, native: boolean, folder = false): ShortcutGroup[] {
  const mod = (key: string) => (mac ? `⌘${key}` : `Ctrl+${key}`);
  const shift = (key: string) => (mac ? `⇧⌘${key}` : `Ctrl+Shift+${key}`);
  const documents: ShortcutLine[] = [
    { keys: mod("O"), does: "Open a document" },
    { keys: mod("S"), does: "Save the edits" },
    { keys: mod("P"), does: "Print the document" },
  ];
  if (native) {
    documents.push({ keys: mod("W"), does: "Close the window" }, { keys: mod("Q"), does: "Quit" });
  }
  const view: ShortcutLine[] = [
    { keys: shift("O"), does: "Show or hide the outline" },
    { keys: `${mod("=")} / ${mod("+")}`, does: "Zoom in" },
    { keys: mod("−"), does: "Zoom out" },
    { keys: mod("0"), does: "Reset the zoom" },
  ];
  if (native) view.push({ keys: "F11", does: "Full screen" });
  return [
    { title: "Documents", lines: documents },
    {
      title: "Find",
      lines: [
        { keys: mod("F"), does: "Find in the document" },
        ...(folder ? [{ keys: shift("F"), does: "Find in the folder" }] : []),
        { keys: `Enter / F3 / ${mod("G")}`, does: "Next match" },
        { keys: `Shift+Enter / Shift+F3 / ${shift("G")}`, does: "Previous match" },
        { keys: mod("H"), does: "Replace in the edited text" },
        { keys: "Esc", does: "Close the find bar" },
      ],
    },
    { title: "View", lines: view },
    {
      title: "Editor",
      lines: [
        { keys: shift("P"), does: "Show or hide the preview beside the editor" },
        { keys: "Tab / Shift+Tab", does: "Indent or outdent the lines" },
        { keys: "Esc, then Tab", does: "Leave the editor" },
        { keys: `${mod("Z")} / ${shift("Z")}`, does: "Undo or redo" },
      ],
    },
    {
      title: "Folder tree",
      lines: [
        { keys: "↑ / ↓", does: "Previous or next entry" },
        { keys: "→ / ←", does: "Expand or collapse a folder" },
        { keys: "Home / End", does: "First or last entry" },
        { keys: "Enter", does: "Open the document" },
      ],
    },
    SINGLE_KEY_GROUP,
    { title: "Help", lines: [{ keys: "F1", does: "Keyboard shortcuts" }] },
  ];
}
