// Find in Folder's query and its toggles: the toggles are remembered between
// uses, the query is not.
import type { FindOptions } from "../find/search";
import type { FolderQuery } from "../sources/types";
import { readKey, writeKey, type KeyStorage } from "../platform/storage";

/** Where the toggles are kept, as JSON of the three booleans. */
export const FOLDER_FIND_KEY = "ivrel:folderFind";

export type FolderToggles = Omit<FolderQuery, "query">;

export const NO_TOGGLES: FolderToggles = { matchCase: false, wholeWord: false, regex: false };

/** The stored toggles; anything absent or not a boolean reads as off. */
export function readToggles(storage: KeyStorage | null): FolderToggles {
  let stored: unknown = null;
  try {
    stored = JSON.parse(readKey(storage, FOLDER_FIND_KEY) ?? "null");
  } catch {
    stored = null;
  }
  const record =
    typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
  return {
    matchCase: record.matchCase === true,
    wholeWord: record.wholeWord === true,
    regex: record.regex === true,
  };
}

/** Stores the toggles; a storage that refuses keeps nothing, silently. */
export function writeToggles(storage: KeyStorage | null, toggles: FolderToggles): void {
  const { matchCase, wholeWord, regex } = toggles;
  writeKey(storage, FOLDER_FIND_KEY, JSON.stringify({ matchCase, wholeWord, regex }));
}

/** Whether the query asks for nothing: empty, or only blanks for a literal one. */
export function isEmptyQuery(q: FolderQuery): boolean {
  return q.regex ? q.query === "" : q.query.trim() === "";
}

/** The find bar's options for the same query. */
export function findOptionsOf(q: FolderQuery): FindOptions {
  return { matchCase: q.matchCase, wholeWord: q.wholeWord, regex: q.regex };
}
