// Reading and saving with the document's version, so that no change another
// program made is shown stale or overwritten without asking.
import type { DocRef, DocSource, SaveOutcome } from "./sources/types";
import { CHANGED_ON_DISK } from "./sources/wireMessages";
import { reasonText } from "./status";

export const OVERWRITE_QUESTION = "Overwrite the changes on disk?";

export interface LoadedDoc {
  readonly text: string;
  /** The version seen before the read; null where the source has no versions. */
  readonly version: string | null;
}

/**
 * Reads `doc` with its version, the version first: a change between the two
 * then leaves an older version beside newer text, and the next save asks
 * rather than overwriting.
 */
export async function loadDoc(fs: DocSource, doc: DocRef): Promise<LoadedDoc> {
  const version = fs.docVersion ? await fs.docVersion(doc) : null;
  return { text: await fs.readDoc(doc), version };
}

export type GuardedSave =
  /** Written (or downloaded); `version` is the document's version after it, when known. */
  | { readonly type: "done"; readonly outcome: SaveOutcome; readonly version: string | null }
  /** The user chose not to overwrite another program's change: nothing was written. */
  | { readonly type: "declined" };

/**
 * Saves `text` over `doc`, last read or saved at version `known` (null when
 * unknown). When the document is another version by now, `confirm` asks
 * OVERWRITE_QUESTION first; a document that is gone is written again without
 * asking. The save carries `known` as `expect`, so a source that checks it
 * as it writes also catches a change made after the look; its refusal asks
 * the same question. Fails as the source's operations fail.
 */
export async function saveGuarded(
  fs: DocSource,
  doc: DocRef,
  text: string,
  known: string | null,
  confirm: (question: string) => boolean,
): Promise<GuardedSave> {
  let expect = known ?? undefined;
  if (expect !== undefined && fs.docVersion) {
    const now = await fs.docVersion(doc);
    if (now !== null && now !== expect) {
      if (!confirm(OVERWRITE_QUESTION)) return { type: "declined" };
      expect = undefined;
    }
  }
  let outcome: SaveOutcome;
  try {
    outcome =
      expect === undefined ? await fs.saveDoc(doc, text) : await fs.saveDoc(doc, text, expect);
  } catch (reason) {
    if (expect === undefined || reasonText(reason) !== CHANGED_ON_DISK) throw reason;
    if (!confirm(OVERWRITE_QUESTION)) return { type: "declined" };
    outcome = await fs.saveDoc(doc, text);
  }
  if (outcome.mode !== "saved") return { type: "done", outcome, version: known };
  return { type: "done", outcome, version: outcome.version ?? (await versionAfter(fs, doc)) };
}

/** The version after a write that did not answer one; unknown when even that look fails. */
async function versionAfter(fs: DocSource, doc: DocRef): Promise<string | null> {
  try {
    return fs.docVersion ? await fs.docVersion(doc) : null;
  } catch {
    return null;
  }
}
