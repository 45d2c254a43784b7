// The reader window's commands from outside its controls, wired to the flows:
// the application menu kept told of what its items can do and of its toggles, the shortcuts,
// drops and mouse buttons, and the single keys with their link hints.
import { useCallback } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { FindSession } from "../find/findSession";
import { useSingleKeys } from "../keyboard/useSingleKeys";
import { ZOOM } from "../platform/prefs";
import { menuUpdate, type MenuPayload } from "../shell/menu";
import type { DocSource } from "../sources/types";
import { runMenuItem, SHORTCUT_ITEMS } from "./commands";
import type { ReaderFlows } from "./flows";
import { recentLabel, type RecentStore } from "./recent";
import { canGoBack, canGoForward, isEditing } from "./store";
import type { ReaderStore } from "./store/useReaderStore";
import { useMenu } from "./useMenu";
import { useMenuToggles } from "./useMenuToggles";
import { useWindowInput } from "./useWindowInput";

export interface CommandWiring {
  readonly fs: DocSource;
  readonly store: ReaderStore;
  readonly flows: ReaderFlows;
  readonly handle: ArticleHandle;
  readonly find: FindSession;
  /** Whether the find bar holds a query (Find Next has something to find). */
  readonly hasQuery: boolean;
  readonly findInFolder: () => void;
  readonly memory: RecentStore | null;
  /** The open document's place as a file: URL, for the hints' relative links. */
  readonly docBase: () => string | null;
  /** Shows or hides the preview beside the editor. */
  readonly togglePreview: () => void;
}

/** Listens while mounted; answers the tree splitter's press handler and the hints on show. */
export function useCommands(w: CommandWiring) {
  const { fs, flows, handle, find, memory } = w;
  const { state, current, dispatch } = w.store;
  const selectAll = useCallback(() => void handle.selectAll(), [handle]);
  const run = (payload: MenuPayload) =>
    runMenuItem(payload, {
      flows,
      find,
      findInFolder: w.findInFolder,
      current,
      recent: () => memory?.list() ?? [],
      clearRecent: () => memory?.clear(),
      selectAll,
    });
  const hints = useSingleKeys(state.singleKeys, {
    handle,
    find,
    current,
    flows,
    say: (status) => dispatch({ type: "say", status }),
    docBase: w.docBase,
  });
  const onSplitterDown = useWindowInput(fs, flows, dispatch, selectAll, (shortcut) =>
    shortcut === "previewBeside" ? w.togglePreview() : run({ item: SHORTCUT_ITEMS[shortcut] }),
  );
  useMenuToggles(flows, state.remote, state.singleKeys);
  useMenu(
    window.__IVREL__,
    menuUpdate({
      hasDoc: state.doc !== null,
      editing: isEditing(state),
      hasFolder: state.folder !== null,
      canOpenFolder: fs.openFolder !== undefined,
      view: state.view,
      mode: state.mode,
      zoom: state.zoom,
      zoomRange: { min: ZOOM.min, max: ZOOM.max, reset: ZOOM.fallback },
      outline: state.outline,
      treeShown: state.treeShown,
      hasQuery: w.hasQuery,
      recent: (memory?.list() ?? []).map(recentLabel),
      canGoBack: canGoBack(state),
      canGoForward: canGoForward(state),
    }),
    run,
  );
  return { hints, onSplitterDown };
}
