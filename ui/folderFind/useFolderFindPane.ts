// Find in Folder as the root view wires it: the session over the window's
// source and the open document's unsaved edits, whether its pane is open,
// how it starts, and a result opened at its match.
import { useMemo } from "preact/hooks";
import { bufferText } from "../document/editor/editBuffer";
import { isDirty } from "../reader/store";
import type { ReaderStore } from "../reader/store/useReaderStore";
import type { DocSource, FoundLine } from "../sources/types";
import { pageStorage } from "../platform/storage";
import { UNAVAILABLE } from "./FolderFindPane";
import { FolderFindSession } from "./folderFindSession";
import type { ResultGroup } from "./results";
import { useFolderFind, useResultArrival, type ArrivalDeps } from "./useFolderFind";

export function useFolderFindPane(fs: DocSource, store: ReaderStore, arrival: ArrivalDeps) {
  const { current, say } = store;
  // The pane in the tree's place searches the open folder (the open
  // document's unsaved edits instead of its file).
  const session = useMemo(
    () =>
      new FolderFindSession({
        fs,
        storage: pageStorage(),
        unsaved: () => {
          const s = current();
          return s.doc && s.buffer !== null && isDirty(s)
            ? [{ doc: s.doc, text: bufferText(s.buffer) }]
            : [];
        },
      }),
    [fs, current],
  );
  const open = useFolderFind(session, store.state.folder);
  const opener = useResultArrival(arrival);
  return {
    session,
    open,
    /** Opens the pane over the folder as it is now: the session may not have heard of it yet. */
    start: () => {
      session.setFolder(current().folder);
      if (!session.open()) say(UNAVAILABLE);
    },
    /** Opens a result's document at its match, for the query that found it. */
    openResult: (group: ResultGroup, line: FoundLine) => opener(group, line, session.get().query),
  };
}
