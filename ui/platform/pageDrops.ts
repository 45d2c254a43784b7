// Drops the page itself receives (in a browser; the desktop host keeps drags
// for itself): the overlay flag and the hand-over of each drop.
import type { DropResult } from "../sources/types";

export interface PageDropHandlers {
  /** Whether a drag hovers over the window (the overlay shows meanwhile). */
  setDragging(on: boolean): void;
  /**
   * A drop. `items` is the number of items the drop carried, counted before
   * the browser empties the transferred data at the end of the event.
   */
  drop(event: DragEvent, items: number): void;
}

/** Registers "dragover", "dragleave" and "drop" on `win`; answers their removal. */
export function listenForPageDrops(win: Window, handlers: PageDropHandlers): () => void {
  const onOver = (event: DragEvent) => {
    event.preventDefault(); // accepts the drop
    handlers.setDragging(true);
  };
  const onLeave = (event: DragEvent) => {
    // Moving between elements has a related target; only leaving the page has none.
    if (!event.relatedTarget) handlers.setDragging(false);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault(); // the web view must not open the dropped item itself
    handlers.setDragging(false);
    handlers.drop(event, event.dataTransfer?.items.length ?? 0);
  };
  win.addEventListener("dragover", onOver);
  win.addEventListener("dragleave", onLeave);
  win.addEventListener("drop", onDrop);
  return () => {
    win.removeEventListener("dragover", onOver);
    win.removeEventListener("dragleave", onLeave);
    win.removeEventListener("drop", onDrop);
  };
}

/** What the window does with a drop: the folder first, then the first document, or a warning. */
export interface DropPlan {
  readonly folder: DropResult["folder"];
  readonly open: DropResult["docs"][number] | undefined;
  /** Only page drops warn, and only when they carried something yet yielded nothing. */
  readonly warn: boolean;
}

export function planDrop(result: DropResult, items: number | null): DropPlan {
  const open = result.docs[0];
  return {
    folder: result.folder,
    open,
    warn: items !== null && items > 0 && !open && !result.folder,
  };
}
