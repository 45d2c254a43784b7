// The view flows: the switches of how the window shows the document — its
// view, look, zoom, panes, panels, web images, single keys and help — with
// the ones the reader keeps remembered.
import {
  EXTENDED_KEY,
  HTTP_IMAGES_KEY,
  OUTLINE_KEY,
  REMOTE_IMAGES_KEY,
  SINGLE_KEYS_KEY,
  stepZoom,
  TREE_W,
  writePref,
  ZOOM,
  type UiMode,
} from "../../platform/prefs";
import { messages } from "../status";
import type { HelpWindow, ViewMode } from "../store";
import type { FlowDeps } from "./deps";

export function createViewFlows({ cache, current, dispatch, storage }: FlowDeps) {
  return {
    setView: (view: ViewMode) => dispatch({ type: "view", view }),
    zoomBy: (step: "in" | "out" | "reset") => {
      const next = stepZoom(current().zoom, step);
      writePref(storage, ZOOM.key, next);
      dispatch({ type: "zoom", zoom: next });
    },
    setTreeW: (treeW: number) => {
      writePref(storage, TREE_W.key, treeW);
      dispatch({ type: "treeW", treeW });
    },
    flipMode: () => dispatch({ type: "flipMode" }),
    setMode: (mode: UiMode) => dispatch({ type: "mode", mode }),
    /** View ▸ Extended Markdown: switches the rendering mode, remembered. */
    toggleExtended: () => {
      const on = !cache.extended;
      writePref(storage, EXTENDED_KEY, on ? "on" : "off");
      cache.setExtended(on);
      dispatch({ type: "say", status: messages.extendedMarkdown(on) });
    },
    /** Part of the rendered document was too large to lay out and is shown as plain text. */
    shownAsText: () => dispatch({ type: "say", status: messages.shownAsText() }),
    togglePanel: () => dispatch({ type: "togglePanel" }),
    closePanel: () => dispatch({ type: "closePanel" }),
    toggleOutline: () => {
      writePref(storage, OUTLINE_KEY, String(!current().outline));
      dispatch({ type: "toggleOutline" });
    },
    toggleTree: () => dispatch({ type: "toggleTree" }),
    loadRemoteImages: () => {
      const doc = current().doc;
      if (doc) dispatch({ type: "remoteLoaded", doc });
    },
    setRemotePrefs: (prefs: { always?: boolean; http?: boolean }) => {
      if (prefs.always !== undefined) writePref(storage, REMOTE_IMAGES_KEY, String(prefs.always));
      if (prefs.http !== undefined) writePref(storage, HTTP_IMAGES_KEY, String(prefs.http));
      dispatch({ type: "remotePrefs", ...prefs });
    },
    /** View ▸ Single-Key Navigation: on or off, remembered. */
    setSingleKeys: (on: boolean) => {
      if (current().singleKeys === on) return;
      writePref(storage, SINGLE_KEYS_KEY, String(on));
      dispatch({ type: "singleKeys", on });
      dispatch({ type: "say", status: messages.singleKeys(on) });
    },
    showHelp: (help: HelpWindow | null) => dispatch({ type: "help", help }),
  };
}
