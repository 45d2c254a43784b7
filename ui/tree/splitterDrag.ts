// The splitter drag: a press on the splitter starts it, every move of the
// pointer over the window sets the tree width, a release anywhere ends it.
import { clamp, TREE_W } from "../platform/prefs";

export interface SplitterDrag {
  /** A press of the mouse button on the splitter. */
  press(): void;
  /** Removes the window's listeners and ends a drag in progress. */
  dispose(): void;
}

/**
 * Listens on `win` for the moves and releases of a splitter drag. While
 * resizing, each move calls `onWidth` with the pointer's distance from the
 * viewport's left edge clamped to the tree's range (the tree is the leftmost
 * element, so the splitter follows the pointer); the body keeps the resize
 * cursor meanwhile, also where the pointer leaves the thin splitter.
 */
export function listenForSplitterDrag(win: Window, onWidth: (width: number) => void): SplitterDrag {
  let resizing = false;
  const body = win.document.body;
  const onMove = (event: MouseEvent) => {
    if (resizing) onWidth(clamp(event.clientX, TREE_W.min, TREE_W.max));
  };
  const onUp = () => {
    resizing = false;
    body.style.removeProperty("cursor");
  };
  win.addEventListener("mousemove", onMove);
  win.addEventListener("mouseup", onUp);
  return {
    press() {
      resizing = true;
      body.style.cursor = "col-resize";
    },
    dispose() {
      win.removeEventListener("mousemove", onMove);
      win.removeEventListener("mouseup", onUp);
      onUp();
    },
  };
}
