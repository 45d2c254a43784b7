// The native window's chrome as the page drives it: its dark or light mode, its title and its closing.
import type { HostBridge } from "../sources/types";
import type { UiMode } from "../platform/prefs";

/**
 * Has the host's window (its menu bar and dialogs) follow the page's dark or
 * light mode. Nothing happens without the host; a refusal is ignored, as the
 * page looks right either way.
 */
export function followUiMode(bridge: HostBridge | undefined, mode: UiMode): void {
  bridge?.invoke("shell:window.setTheme", { theme: mode }).catch(() => {});
}

/**
 * Lets the page answer the window's close requests (Close, Quit): `handler`
 * answers "close" to close at once, or "asking" when the page asks the user
 * first and closes it later through `closeWindow`.
 */
export function handleCloseRequests(
  bridge: HostBridge | undefined,
  handler: () => "close" | "asking",
): void {
  bridge?.setCloseHandler(handler);
}

/** Tells the host the page's first screen is on; the window's own parts (its menu bar) show with it. */
export function windowShown(bridge: HostBridge): void {
  bridge.invoke("shell:window.shown", {}).catch(() => {});
}

/** Closes the window for good, without asking again. */
export function closeWindow(bridge: HostBridge | undefined): void {
  bridge?.invoke("shell:window.close", {}).catch(() => {});
}

/** The window's title for the open document: "name — Ivrel", "• " first while dirty. */
export function documentTitle(product: string, name: string | null, dirty: boolean): string {
  if (name === null) return product;
  return `${dirty ? "• " : ""}${name} — ${product}`;
}

/**
 * Names the open document (null: none) in the page's title and, under the
 * host, the window's; the host composes its title from the name itself.
 */
export function showDocumentTitle(
  bridge: HostBridge | undefined,
  product: string,
  name: string | null,
  dirty: boolean,
): void {
  document.title = documentTitle(product, name, dirty);
  bridge?.invoke("shell:window.setDocumentTitle", { name, dirty }).catch(() => {});
}
