// The host menu's toggles that the page keeps as preferences: the page sets
// their check marks from what it stored, and hears each change made there.
import type { HostBridge } from "../sources/types";

/**
 * View ▸ "Always load remote images", "Allow plain-HTTP images", "Single-Key
 * Navigation", and the editor's "Line Numbers", "Check Spelling" and "Preview
 * Beside the Editor".
 */
export type MenuToggle =
  "remote-images" | "http-images" | "single-keys" | "line-numbers" | "spelling" | "preview-beside";

/** The payload of the host's "menu-toggle" event. */
export interface MenuTogglePayload {
  readonly item: MenuToggle;
  readonly on: boolean;
}

/** Sets a toggle's check mark; a refusal is ignored, as the preference holds either way. */
export function setMenuToggle(bridge: HostBridge, item: MenuToggle, on: boolean): void {
  bridge.invoke("shell:menu.setToggle", { item, on }).catch(() => {});
}

/**
 * Calls `onToggle` for each toggle the user flips in the menu, for the
 * page's life. A failed subscription is silent: the menu then does nothing.
 */
export function listenToMenuToggles(
  bridge: HostBridge,
  onToggle: (item: MenuToggle, on: boolean) => void,
): void {
  import("./events")
    .then((events) =>
      events.listen<MenuTogglePayload>(bridge, "menu-toggle", ({ payload }) =>
        onToggle(payload.item, payload.on),
      ),
    )
    .catch(() => {});
}
