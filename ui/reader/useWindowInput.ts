// What reaches the reader window from outside its controls: the keyboard
// shortcuts, the mouse's back and forward buttons, drops (the page's own and
// the host's), and the tree splitter's drag.
import type { JSX } from "preact";
import { useCallback, useEffect, useRef } from "preact/hooks";
import { historyButtonOf, historyKeyOf, shortcutOf, type Shortcut } from "../platform/keys";
import { listenForPageDrops } from "../platform/pageDrops";
import { listenToHistoryButtons } from "../shell/historyButtons";
import type { ReaderAction } from "./store";
import type { DocSource } from "../sources/types";
import { listenForSplitterDrag, type SplitterDrag } from "../tree/splitterDrag";
import type { ReaderFlows } from "./flows";

/** Whether `target` edits text of its own (where Select All selects that text). */
function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.matches("input, textarea, select") || target.isContentEditable;
}

/**
 * Listens while mounted; answers the splitter's press handler. Save and zoom
 * go to the flows; `selectAll` selects the document shown (Select All outside
 * text fields); every other shortcut goes to `onShortcut`.
 */
export function useWindowInput(
  fs: DocSource,
  flows: ReaderFlows,
  dispatch: (action: ReaderAction) => void,
  selectAll: () => void,
  onShortcut: (shortcut: Exclude<Shortcut, "selectAll">) => void = () => {},
): (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void {
  const others = useRef(onShortcut);
  others.current = onShortcut;
  // One key listener for the whole window, so the shortcuts work in the editor too.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const step = historyKeyOf(event);
      if (step) {
        event.preventDefault();
        if (step === "back") flows.back();
        else flows.forward();
        return;
      }
      const shortcut = shortcutOf(event);
      if (!shortcut) return;
      // Select All in a text field is the field's own.
      if (shortcut === "selectAll" && isTextField(event.target)) return;
      event.preventDefault();
      if (shortcut === "save") void flows.save();
      else if (shortcut === "selectAll") selectAll();
      else if (shortcut === "zoomIn") flows.zoomBy("in");
      else if (shortcut === "zoomOut") flows.zoomBy("out");
      else if (shortcut === "zoomReset") flows.zoomBy("reset");
      else others.current(shortcut);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [flows, selectAll]);

  // The mouse's back and forward buttons as the host reports them: one
  // subscription for the page's life, reaching the flows of the moment.
  const latest = useRef(flows);
  latest.current = flows;
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (!bridge) return undefined;
    return listenToHistoryButtons(bridge, (step) =>
      step === "back" ? latest.current.back() : latest.current.forward(),
    );
  }, []);

  // The same buttons as a browser delivers them; the press's default is kept from it too.
  useEffect(() => {
    const onButton = (event: MouseEvent) => {
      const step = historyButtonOf(event);
      if (!step) return;
      event.preventDefault();
      if (event.type !== "mouseup") return;
      if (step === "back") flows.back();
      else flows.forward();
    };
    window.addEventListener("mousedown", onButton);
    window.addEventListener("mouseup", onButton);
    return () => {
      window.removeEventListener("mousedown", onButton);
      window.removeEventListener("mouseup", onButton);
    };
  }, [flows]);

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
