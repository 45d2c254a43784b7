// How the window shows things: the document's view, the look, the zoom, the
// panes and panels beside the document, the help windows and the status line.
import type { UiMode } from "../../platform/prefs";
import type { StatusMessage } from "../status";
import type { Handlers, HelpWindow, ViewMode } from "./state";

export type ViewAction =
  | { readonly type: "view"; readonly view: ViewMode }
  | { readonly type: "flipMode" }
  | { readonly type: "mode"; readonly mode: UiMode }
  | { readonly type: "zoom"; readonly zoom: number }
  | { readonly type: "treeW"; readonly treeW: number }
  | { readonly type: "dragging"; readonly dragging: boolean }
  | { readonly type: "say"; readonly status: StatusMessage }
  | { readonly type: "togglePanel" }
  | { readonly type: "closePanel" }
  | { readonly type: "toggleOutline" }
  | { readonly type: "toggleTree" }
  | { readonly type: "help"; readonly help: HelpWindow | null }
  | { readonly type: "singleKeys"; readonly on: boolean };

export const viewHandlers: Handlers<ViewAction> = {
  view: (s, a) => ({ ...s, view: a.view }),
  flipMode: (s) => ({ ...s, mode: s.mode === "dark" ? "light" : "dark" }),
  mode: (s, a) => (s.mode === a.mode ? s : { ...s, mode: a.mode }),
  zoom: (s, a) => ({ ...s, zoom: a.zoom }),
  treeW: (s, a) => ({ ...s, treeW: a.treeW }),
  dragging: (s, a) => (s.dragging === a.dragging ? s : { ...s, dragging: a.dragging }),
  say: (s, a) => ({ ...s, status: a.status }),
  togglePanel: (s) => ({ ...s, panelOpen: !s.panelOpen }),
  closePanel: (s) => ({ ...s, panelOpen: false }),
  toggleOutline: (s) => ({ ...s, outline: !s.outline }),
  toggleTree: (s) => ({ ...s, treeShown: !s.treeShown }),
  help: (s, a) => ({ ...s, help: a.help }),
  singleKeys: (s, a) => ({ ...s, singleKeys: a.on }),
};
