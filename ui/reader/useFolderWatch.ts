// The open folder on disk: watched while it is open, so that its tree follows
// the files and folders created, removed or renamed there; the status line
// says when the system's limit on watches keeps it from following them.
import { useEffect, useRef } from "preact/hooks";
import type { DocSource, FolderResult } from "../sources/types";
import type { ReaderFlows } from "./flows";

export function useFolderWatch(fs: DocSource, folder: FolderResult | null, flows: ReaderFlows) {
  // Watched by path: the tree changing (by the watch itself) keeps the watch.
  const path = folder?.path ?? null;
  const shown = useRef(folder);
  shown.current = folder;
  useEffect(() => {
    if (!fs.watchFolder) return;
    const watched = path;
    fs.watchFolder(
      watched === null ? null : shown.current,
      (changes) => {
        if (watched !== null) flows.folderChanged(watched, changes);
      },
      () => {
        const folder = shown.current;
        if (folder && folder.path === watched) flows.folderUnfollowed(folder);
      },
    ).catch(() => {});
  }, [fs, flows, path]);
}
