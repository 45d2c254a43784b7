// Platform-dependent key labels and the window's keyboard shortcuts.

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

export type Shortcut = "save" | "zoomIn" | "zoomOut" | "zoomReset" | "selectAll";

/**
 * The shortcut a key press stands for, or null. Meta or Control must be held;
 * the key's character value is compared exactly (Shift+S gives "S": no shortcut),
 * and other modifiers are not looked at.
 */
export function shortcutOf(
  event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey">,
): Shortcut | null {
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
    case "a":
      return "selectAll";
    default:
      return null;
  }
}
