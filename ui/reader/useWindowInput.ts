// What reaches the reader window from outside its controls: the keyboard
// shortcuts, drops (the page's own and the host's), and the tree splitter's drag.
import type { JSX } from "preact";
import { useCallback, useEffect, useRef } from "preact/hooks";
import { shortcutOf } from "../keys";
import { listenForPageDrops } from "../pageDrops";
import type { ReaderAction } from "../readerState";
import type { DocSource } from "../sources/types";
import { listenForSplitterDrag, type SplitterDrag } from "../splitterDrag";
import type { ReaderFlows } from "./flows";

/** Listens while mounted; answers the splitter's press handler. */
/** Whether `target` edits text of its own (where Select All selects that text). */
function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.matches("input, textarea, select") || target.isContentEditable;
}

/**
 * Listens while mounted; answers the splitter's press handler. `selectAll`
 * selects the document shown (Select All outside text fields).
 */
export function useWindowInput(
  fs: DocSource,
  flows: ReaderFlows,
  dispatch: (action: ReaderAction) => void,
  selectAll: () => void,
): (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void {
  // One key listener for the whole window, so the shortcuts work in the editor too.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shortcut = shortcutOf(event);
      if (!shortcut) return;
      // Select All in a text field is the field's own.
      if (shortcut === "selectAll" && isTextField(event.target)) return;
      event.preventDefault();
      if (shortcut === "save") void flows.save();
      else if (shortcut === "selectAll") selectAll();
      else flows.zoomBy(shortcut === "zoomIn" ? "in" : shortcut === "zoomOut" ? "out" : "reset");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [flows, selectAll]);

  useEffect(
    () =>
      listenForPageDrops(window, {
        setDragging: (on) => dispatch({ type: "dragging", dragging: on }),
        drop: (event, items) => {
          fs.handleDrop(event).then(
            (result) => flows.takeDrop(result, items),
            () => {},
          );
        },
      }),
    [fs, flows, dispatch],
  );

  useEffect(() => {
    fs.onNativeDrop?.((result, launched) => flows.takeDrop(result, null, launched));
    fs.onMenuCommand?.("extended-markdown", () => flows.toggleExtended());
  }, [fs, flows]);

  const splitter = useRef<SplitterDrag | null>(null);
  useEffect(() => {
    const drag = listenForSplitterDrag(window, flows.setTreeW);
    splitter.current = drag;
    return () => {
      drag.dispose();
      splitter.current = null;
    };
  }, [flows]);
  return useCallback((event: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    event.preventDefault(); // no text selection while dragging
    splitter.current?.press();
  }, []);
}
