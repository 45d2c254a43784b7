// The memory between runs as the reader window uses it: the store's list for
// rendering, each document or folder the window opens or closes noted, and
// the places each document opens again at.
import { useEffect, useMemo, useReducer, useRef } from "preact/hooks";
import type { DocRef, DocSource, FolderResult } from "../sources/types";
import { pageStorage } from "../platform/storage";
import { Places } from "./places";
import { docEntry, RecentStore, type RecentEntry } from "./recent";
import { SavedPlaces } from "./savedPlaces";

/** The folder's entry, where the source can name it again in a later run. */
function folderEntry(fs: DocSource, folder: FolderResult): RecentEntry | null {
  const at = fs.folderRef?.(folder) ?? null;
  return at && { kind: "folder", name: folder.root, path: at.path, ref: at.ref };
}

/**
 * Keeps `store` told of the open document and folder (changes only: what the
 * window starts with is not news) and answers it, rendered again on change.
 * `store` is null where the source's refs do not outlast the run.
 */
export function useMemory(
  store: RecentStore | null,
  fs: DocSource,
  doc: DocRef | null,
  folder: FolderResult | null,
): RecentStore | null {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => store?.subscribe(() => update(0)), [store]);
  const seen = useRef<{ doc: DocRef | null; folder: FolderResult | null }>({
    doc: null,
    folder: null,
  });
  // A folder and a document that open together (at start) are noted in that
  // order, the document latest, as opening them one after the other would.
  useEffect(() => {
    if (!store || folder === seen.current.folder) return;
    seen.current = { ...seen.current, folder };
    store.opened("folder", folder ? folderEntry(fs, folder) : null);
  }, [store, fs, folder]);
  useEffect(() => {
    if (!store || doc === seen.current.doc) return;
    seen.current = { ...seen.current, doc };
    store.opened("doc", doc ? docEntry(doc) : null);
  }, [store, doc]);
  return store;
}

/**
 * The window's memory (null where the source's refs do not outlast the run,
 * see `useMemory`) and the places documents open again at, kept between runs
 * where the memory is.
 */
export function useReaderMemory(fs: DocSource, doc: DocRef | null, folder: FolderResult | null) {
  const store = useMemo(() => (fs.reopenFolder ? new RecentStore(pageStorage()) : null), [fs]);
  const places = useMemo(
    () => new Places(store && new SavedPlaces(pageStorage(), () => store.list())),
    [store],
  );
  return { memory: useMemory(store, fs, doc, folder), places };
}
