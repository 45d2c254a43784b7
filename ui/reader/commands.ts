// What the menu's items and the keyboard shortcuts do: each goes to a flow,
// the find session or a help window. One table for both, by the menu's names.
import type { FindSession } from "../find/findSession";
import type { Shortcut } from "../platform/keys";
import type { ReaderState } from "./store";
import { EDITOR_SELECT_ALL, type MenuItem, type MenuPayload } from "../shell/menu";
import type { ReaderFlows } from "./flows";
import type { RecentEntry } from "./recent";

export interface CommandDeps {
  readonly flows: ReaderFlows;
  readonly find: FindSession;
  /** Opens Find in Folder; absent where there is none. */
  readonly findInFolder?: () => void;
  /** The store's state as it is now. */
  readonly current: () => ReaderState;
  /** The recent entries as Open Recent lists them now. */
  readonly recent: () => readonly RecentEntry[];
  readonly clearRecent: () => void;
  /** Selects the whole of what is shown (the editor's text while it has the focus). */
  readonly selectAll?: () => void;
}

/**
 * The menu item each shortcut stands for (Select All stays with the window's
 * keys, the preview's toggle with the editor's preferences).
 */
export const SHORTCUT_ITEMS: Readonly<
  Record<Exclude<Shortcut, "selectAll" | "previewBeside">, MenuItem>
> = {
  save: "save",
  zoomIn: "zoom-in",
  zoomOut: "zoom-out",
  zoomReset: "zoom-reset",
  open: "open",
  print: "print",
  find: "find",
  findInFolder: "find-in-folder",
  findNext: "find-next",
  findPrevious: "find-previous",
  replace: "replace",
  outline: "outline",
  shortcuts: "shortcuts",
};

/** Runs a menu choice. Names the page does not know, and values that do not fit, do nothing. */
export function runMenuItem({ item, value }: MenuPayload, deps: CommandDeps): void {
  const { flows, find, current } = deps;
  const hasDoc = current().doc !== null;
  if (item === EDITOR_SELECT_ALL) {
    deps.selectAll?.();
    return;
  }
  switch (item as MenuItem) {
    case "open":
      flows.openFile();
      break;
    case "open-folder":
      flows.openFolder();
      break;
    case "open-recent": {
      const entry = typeof value === "number" ? deps.recent()[value] : undefined;
      if (entry) void flows.openRecent(entry);
      break;
    }
    case "clear-recent":
      deps.clearRecent();
      break;
    case "save":
      void flows.save();
      break;
    case "export":
      void flows.exportHtml();
      break;
    case "print":
      void flows.print();
      break;
    case "close-document":
      flows.closeFile();
      break;
    case "find":
      if (hasDoc) find.open();
      break;
    case "find-in-folder":
      deps.findInFolder?.();
      break;
    case "find-next":
      if (hasDoc) find.next();
      break;
    case "find-previous":
      if (hasDoc) find.previous();
      break;
    case "replace":
      if (hasDoc && current().buffer !== null) find.open(true, "replace");
      break;
    case "view":
      if (value === "rendered" || value === "raw") flows.setView(value);
      break;
    case "outline":
      flows.toggleOutline();
      break;
    case "folder-tree":
      if (current().folder) flows.toggleTree();
      break;
    case "zoom-in":
      flows.zoomBy("in");
      break;
    case "zoom-out":
      flows.zoomBy("out");
      break;
    case "zoom-reset":
      flows.zoomBy("reset");
      break;
    case "mode":
      if (value === "dark" || value === "light") flows.setMode(value);
      break;
    case "back":
    case "forward":
      // Going back and forward between documents is not wired yet: the items stay disabled.
      break;
    case "shortcuts":
      flows.showHelp("shortcuts");
      break;
    case "about":
      flows.showHelp("about");
      break;
  }
}
