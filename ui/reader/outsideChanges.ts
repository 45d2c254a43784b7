// Reading and saving with the document's version, so that no change another
// program made is shown stale or overwritten without asking.
import type { DocRef, DocSource, SaveOutcome } from "../sources/types";
import { CHANGED_ON_DISK, READ_ONLY } from "../sources/wireMessages";
import { reasonText } from "./status";

export const OVERWRITE_QUESTION = "Overwrite the changes on disk?";
export const READ_ONLY_QUESTION = "This document is read-only. Save it anyway?";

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
 * the same question. A source's READ_ONLY refusal asks READ_ONLY_QUESTION,
 * and a yes saves again telling the source to write it anyway. Fails as the
 * source's operations fail.
 */
export async function saveGuarded(
  fs: DocSource,
  doc: DocRef,
  text: string,
  known: string | null,
  confirm: (question: string) => boolean | Promise<boolean>,
): Promise<GuardedSave> {
  let expect = known ?? undefined;
  if (expect !== undefined && fs.docVersion) {
    const now = await fs.docVersion(doc);
    if (now !== null && now !== expect) {
      if (!(await confirm(OVERWRITE_QUESTION))) return { type: "declined" };
      expect = undefined;
    }
  }
  let writeReadOnly = false;
  let outcome: SaveOutcome | null = null;
  while (outcome === null) {
    try {
      outcome = await saveOnce(fs, doc, text, expect, writeReadOnly);
    } catch (reason) {
      const why = reasonText(reason);
      if (why === READ_ONLY && !writeReadOnly) {
        if (!(await confirm(READ_ONLY_QUESTION))) return { type: "declined" };
        writeReadOnly = true;
      } else if (why === CHANGED_ON_DISK && expect !== undefined) {
        if (!(await confirm(OVERWRITE_QUESTION))) return { type: "declined" };
        expect = undefined;
      } else {
        throw reason;
      }
    }
  }
  if (outcome.mode !== "saved") return { type: "done", outcome, version: known };
  return { type: "done", outcome, version: outcome.version ?? (await versionAfter(fs, doc)) };
}

/** One save, passing on only the arguments in use. */
function saveOnce(
  fs: DocSource,
  doc: DocRef,
  text: string,
  expect: string | undefined,
  writeReadOnly: boolean,
): Promise<SaveOutcome> {
  if (writeReadOnly) return fs.saveDoc(doc, text, expect, true);
  return expect === undefined ? fs.saveDoc(doc, text) : fs.saveDoc(doc, text, expect);
}

/** The version after a write that did not answer one; unknown when even that look fails. */
async function versionAfter(fs: DocSource, doc: DocRef): Promise<string | null> {
  try {
    return fs.docVersion ? await fs.docVersion(doc) : null;
  } catch {
    return null;
  }
}
