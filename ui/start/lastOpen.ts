// What a start where nothing was named opens again: the folder and document
// open when the window last showed them, as the reader's own reopening
// would (on unless turned off, never after a launch that named paths).
import { entryDoc, readLast, readReopen } from "../reader/recent";
import type { DocSource } from "../sources/types";
import type { KeyStorage } from "../platform/storage";
import type { Reopen } from "./startDoc";

/** Null where nothing is to be opened again, or the source keeps nothing between runs. */
export async function lastOpen(fs: DocSource, storage: KeyStorage | null): Promise<Reopen | null> {
  const scan = fs.reopenFolder;
  if (!scan || !readReopen(storage)) return null;
  const { doc, folder } = readLast(storage);
  if (!doc && !folder) return null;
  if (await fs.openedWithPaths?.()) return null;
  return { folder: folder?.ref ?? null, doc: doc ? entryDoc(doc) : null, scan };
}
