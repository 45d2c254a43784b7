// The reader window's store: its state (state.ts) and the one reducer that
// every concern's changes make up — the document, the folder, the view, the
// history and the web images. The flows start the source's operations and
// report their outcomes here.
import { documentHandlers, type DocumentAction } from "./document";
import { folderHandlers, type FolderAction } from "./folder";
import { historyHandlers, type HistoryAction } from "./history";
import { imagesHandlers, type ImagesAction } from "./images";
import type { Handlers, ReaderState } from "./state";
import { viewHandlers, type ViewAction } from "./view";

export * from "./state";

export type ReaderAction =
  DocumentAction | FolderAction | ViewAction | HistoryAction | ImagesAction;

/** The reducer for a platform whose save shortcut is written `saveKey` ("⌘S", "Ctrl+S"). */
export function readerReducer(saveKey: string) {
  // Typed as the whole table: an action no concern handles does not compile.
  const handlers: Handlers<ReaderAction> = {
    ...documentHandlers(saveKey),
    ...folderHandlers,
    ...viewHandlers,
    ...historyHandlers,
    ...imagesHandlers,
  };
  return (s: ReaderState, a: ReaderAction): ReaderState =>
    (handlers[a.type] as (s: ReaderState, a: ReaderAction) => ReaderState)(s, a);
}
