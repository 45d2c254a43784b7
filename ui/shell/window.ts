// The native window's chrome as the page drives it.
import type { HostBridge } from "../sources/types";
import type { UiMode } from "../prefs";

/**
 * Has the host's window (its menu bar and dialogs) follow the page's dark or
 * light mode. Nothing happens without the host; a refusal is ignored, as the
 * page looks right either way.
 */
export function followUiMode(bridge: HostBridge | undefined, mode: UiMode): void {
  bridge?.invoke("shell:window.setTheme", { theme: mode }).catch(() => {});
}
