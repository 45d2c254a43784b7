// The application menu as the page sees it: the host sends each choice of
// one of the page's items as a "menu" event, and the page tells the host
// which of them can act, which are checked and what Open Recent lists. The
// item names here are the host's (host/shell/menu.cpp).
import type { UiMode } from "../platform/prefs";
import type { ViewMode } from "../reader/store";
import type { HostBridge } from "../sources/types";

export const MENU_ITEMS = [
  "open",
  "open-folder",
  "open-recent",
  "clear-recent",
  "save",
  "export",
  "print",
  "close-document",
  "find",
  "find-in-folder",
  "find-next",
  "find-previous",
  "replace",
  "view",
  "outline",
  "folder-tree",
  "zoom-in",
  "zoom-out",
  "zoom-reset",
  "mode",
  "back",
  "forward",
  "shortcuts",
  "about",
] as const;

export type MenuItem = (typeof MENU_ITEMS)[number];

/**
 * Edit ▸ Select All while the editor has the focus: the host leaves it to the
 * editor, which selects its whole text (see host/shell/menu.cpp).
 */
export const EDITOR_SELECT_ALL = "select-all";

/** A "menu" event's payload: the item chosen, with the choice made or its place in a list. */
export interface MenuPayload {
  readonly item: string;
  readonly value?: string | number;
}

/** What the page tells the host of its items. */
export interface MenuUpdate {
  readonly enabled: Readonly<Record<MenuItem, boolean>>;
  readonly state: {
    readonly view: ViewMode;
    readonly mode: UiMode;
    readonly outline: boolean;
    readonly "folder-tree": boolean;
  };
  /** Open Recent's labels, in order: choosing the n-th sends its index n. */
  readonly recent: readonly string[];
}

/** The facts of the window that the menu follows. */
export interface MenuFacts {
  readonly hasDoc: boolean;
  readonly editing: boolean;
  readonly hasFolder: boolean;
  readonly canOpenFolder: boolean;
  readonly view: ViewMode;
  readonly mode: UiMode;
  /** Percent. */
  readonly zoom: number;
  readonly zoomRange: { readonly min: number; readonly max: number; readonly reset: number };
  readonly outline: boolean;
  readonly treeShown: boolean;
  /** The find bar holds a query to go to the next or previous match of. */
  readonly hasQuery: boolean;
  readonly recent: readonly string[];
  readonly canGoBack: boolean;
  readonly canGoForward: boolean;
}

/** Which items can act, and the states, for these facts. */
export function menuUpdate(f: MenuFacts): MenuUpdate {
  const some = f.recent.length > 0;
  return {
    enabled: {
      open: true,
      "open-folder": f.canOpenFolder,
      "open-recent": some,
      "clear-recent": some,
      save: f.editing,
      export: f.hasDoc,
      print: f.hasDoc,
      "close-document": f.hasDoc,
      find: f.hasDoc,
      "find-in-folder": f.hasFolder,
      "find-next": f.hasDoc && f.hasQuery,
      "find-previous": f.hasDoc && f.hasQuery,
      replace: f.editing,
      view: f.hasDoc,
      outline: f.hasDoc,
      "folder-tree": f.hasFolder,
      "zoom-in": f.zoom < f.zoomRange.max,
      "zoom-out": f.zoom > f.zoomRange.min,
      "zoom-reset": f.zoom !== f.zoomRange.reset,
      mode: true,
      back: f.canGoBack,
      forward: f.canGoForward,
      shortcuts: true,
      about: true,
    },
    state: {
      view: f.view,
      mode: f.mode,
      outline: f.outline,
      "folder-tree": f.hasFolder && f.treeShown,
    },
    recent: f.recent,
  };
}

/** Tells the host; a refusal is ignored (the menu then stays as it was). */
export function sendMenu(bridge: HostBridge, update: MenuUpdate): void {
  bridge.invoke("shell:menu.update", update as unknown as Record<string, unknown>).catch(() => {});
}

/** Subscribes `handler` to the host's "menu" events; a failed subscription is silent. */
export function listenToMenu(
  bridge: HostBridge,
  handler: (payload: MenuPayload) => void,
  loadEvents: () => Promise<typeof import("./events")> = () => import("./events"),
): void {
  loadEvents()
    .then((events) => events.listen<MenuPayload>(bridge, "menu", (e) => handler(e.payload)))
    .catch(() => {});
}
