// The shell's page-side event module: subscribe a page callback to a host
// event and unsubscribe it again. Loaded on demand, as its own asset.
import type { FolderFindTotals, FoundLine, HostBridge, TreeNode } from "../sources/types";

/** One event as the host delivers it to a subscriber. */
export interface ShellEvent<P> {
  readonly event: string;
  readonly id: number;
  readonly payload: P;
}

/** The payload of the host's "file-drop" event. */
export interface FileDropPayload {
  /** Absolute paths, each in its exact form where it is not UTF-8; handed back as they are. */
  readonly paths: readonly string[];
  readonly position: { readonly x: number; readonly y: number };
  /** Present (true) when the paths came from a command line or a launch, not a drop. */
  readonly launched?: boolean;
}

/** The payload of the host's "menu-command" event: which menu item was chosen. */
export interface MenuCommandPayload {
  readonly command: string;
}

/** The payload of the host's "doc-changed" event for the watched document. */
export interface DocChangedPayload {
  /** The path the document is watched by (its `ref`). */
  readonly path: string;
  /** "unfollowed": the system's limit on watches keeps the watch from following changes. */
  readonly kind: "changed" | "removed" | "renamed" | "unfollowed";
  readonly version: string | null;
  /** Where a renamed document is now, in its exact form. */
  readonly to?: string;
}

/** The payload of the host's "image-refused" event: a web image it would not fetch, and why. */
export interface ImageRefusedPayload {
  readonly address: string;
  readonly message: string;
}

/** The payload of the host's "folder-changed" event for the watched folder. */
export interface FolderChangedPayload {
  /** The folder as it was named to the watch. */
  readonly root: string;
  readonly changes: { readonly path: string; readonly children: TreeNode[] }[];
  readonly renamed: [string, string][];
  /** Present (true), with no changes, when the system's limit on watches keeps the watch from following them. */
  readonly unfollowed?: boolean;
}

/** One document of a "folder-find" batch as the host sends it. */
export interface HostFoundDoc {
  readonly name: string;
  /** As shown. */
  readonly path: string;
  /** The exact form, present only when the path is not UTF-8. */
  readonly ref?: string;
  readonly dir: string;
  readonly count: number;
  readonly matches: number;
  readonly found: readonly FoundLine[];
  readonly error?: string;
  readonly continued?: boolean;
}

/** The payload of the host's "folder-find" event: results of the search `search`. */
export interface FolderFindPayload extends FolderFindTotals {
  readonly search: number;
  readonly docs: readonly HostFoundDoc[];
}

/**
 * Subscribes `handler` to `event` on any window. Answers the operation that
 * unsubscribes it and releases the callback.
 */
export async function listen<P>(
  bridge: HostBridge,
  event: string,
  handler: (event: ShellEvent<P>) => void,
): Promise<() => Promise<void>> {
  const callback = bridge.transformCallback((message) => handler(message as ShellEvent<P>));
  let id: unknown;
  try {
    id = await bridge.invoke("shell:event.subscribe", {
      event,
      target: { kind: "Any" },
      handler: callback,
    });
  } catch (err) {
    bridge.unregisterCallback(callback);
    throw err;
  }
  return async () => {
    await bridge.invoke("shell:event.unsubscribe", { event, id });
    bridge.unregisterCallback(callback);
  };
}
