// The memory flows: a remembered document or folder opened again (one that
// is gone dropped from the memory), and what was open last reopened at start.
import type { EditBuffer } from "../../document/editor/editBuffer";
import { loadDoc } from "../outsideChanges";
import type { DocRef, FolderResult } from "../../sources/types";
import { messages } from "../status";
import { entryDoc, type RecentEntry } from "../recent";
import type { FlowDeps } from "./deps";
import type { DocumentFlows } from "./documents";

export function createMemoryFlows(
  { fs, current, dispatch, memory, places }: FlowDeps,
  { afterEdits }: Pick<DocumentFlows, "afterEdits">,
) {
  /** A remembered document or folder that is gone: dropped from the memory, with a message. */
  const missing = (entry: RecentEntry) => {
    memory?.forget(entry);
    dispatch({ type: "say", status: messages.recentMissing(entry.name) });
  };

  /** Whether `doc` is gone from its source (a source that cannot tell says it is not). */
  const isMissing = async (doc: DocRef) => {
    try {
      return fs.docVersion !== undefined && (await fs.docVersion(doc)) === null;
    } catch {
      return false;
    }
  };

  /** Opens a remembered document or folder; one that is gone is dropped from the memory. */
  const openRecent = async (entry: RecentEntry, stillWanted = () => true): Promise<void> => {
    if (entry.kind === "folder") {
      let folder: FolderResult | null = null;
      try {
        folder = (await fs.reopenFolder?.(entry.ref)) ?? null;
      } catch {
        return; // the host failed: nothing is known to be gone
      }
      if (!stillWanted()) return;
      if (folder) dispatch({ type: "folderOpened", folder });
      else missing(entry);
      return;
    }
    const doc = entryDoc(entry);
    let going = false;
    let discarded: EditBuffer | undefined;
    await afterEdits({ kind: "open", other: doc.name }, (discarding) => {
      going = true;
      discarded = discarding;
    });
    if (!going) return;
    try {
      const { text, version } = await loadDoc(fs, doc);
      if (!stillWanted()) return;
      places?.expectSaved(doc);
      dispatch({
        type: "opened",
        doc,
        text,
        version,
        ...(discarded === undefined ? {} : { discarding: discarded }),
      });
    } catch (reason) {
      if (!stillWanted()) return;
      if (await isMissing(doc)) missing(entry);
      else dispatch({ type: "readFailed", doc, reason });
    }
  };

  /**
   * At start: the folder and the document open when the window last showed
   * them open again, unless reopening is off or the launch named paths.
   */
  const resume = async (): Promise<void> => {
    if (!memory?.reopen() || !fs.reopenFolder) return;
    const { doc, folder } = memory.atStart;
    if (!doc && !folder) return;
    // What the reader opens meanwhile wins over what is reopened.
    const untouched = () => current().doc === null && current().folder === null;
    if (!untouched() || (await fs.openedWithPaths?.()) || !untouched()) return;
    if (folder) await openRecent(folder, untouched);
    if (doc) await openRecent(doc, () => current().doc === null);
  };

  return { openRecent, resume };
}
