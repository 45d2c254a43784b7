// The status line's record and every message the reader window shows.
import type { ScanCut } from "../sources/types";
import { NOT_VALID_UTF8 } from "../sources/wireMessages";

export type Tone = "info" | "ok" | "warn";

export interface StatusMessage {
  readonly text: string;
  readonly tone: Tone;
}

const info = (text: string): StatusMessage => ({ text, tone: "info" });
const ok = (text: string): StatusMessage => ({ text, tone: "ok" });
const warn = (text: string): StatusMessage => ({ text, tone: "warn" });

/** The text of a failure: a host message arrives as a plain string, a browser one as an Error. */
export function reasonText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  // Errors and DOMExceptions (not always an Error in every engine) carry a message.
  if (typeof reason === "object" && reason !== null && "message" in reason) {
    const { message } = reason as { message: unknown };
    if (typeof message === "string") return message;
  }
  return String(reason);
}

/** What the status line says for each reason a folder is shown in part. */
const CUT_REASONS: Readonly<Record<ScanCut, string>> = {
  entries: "too many entries to list them all",
  depth: "folders nested too deep are left out",
  size: "too many long names to list them all",
  time: "listing stopped after a few seconds",
};

const SAVED = "Saved — ";

/** Whether `status` is a save's report (which edits made after it make untrue). */
export function isSavedMessage(status: StatusMessage): boolean {
  return status.tone === "ok" && status.text.startsWith(SAVED);
}

export const messages = {
  start: () => info("Open a file, a folder, or drop one anywhere."),
  opened: (path: string) => info(path),
  /** Invalid UTF-8 keeps its own explanation; any other failure names its reason. */
  readFailed: (name: string, reason: unknown) => {
    const why = reasonText(reason);
    return why === NOT_VALID_UTF8
      ? warn(`${name}: not valid UTF-8 text — refusing to open it rather than garble it.`)
      : warn(`${name}: ${why}`);
  },
  folder: (root: string) => info(`Folder: ${root}`),
  folderCut: (root: string, cut: readonly ScanCut[]) =>
    warn(`Folder shown in part — ${root}: ${cut.map((r) => CUT_REASONS[r]).join("; ")}.`),
  unsavedClose: (saveKey: string) =>
    warn(`Unsaved changes — Save (${saveKey}) or Cancel the edit before closing.`),
  unsavedOpen: (saveKey: string) =>
    warn(`Unsaved changes — Save (${saveKey}) or Cancel the edit before opening another document.`),
  saved: (path: string) => ok(`${SAVED}${path}`),
  edited: (path: string) => info(`Edited since the last save — ${path}`),
  savedAsDownload: (name: string) =>
    warn(
      `This browser can't write the file in place — downloaded the edited copy as ${name}. The original is untouched.`,
    ),
  saveFailed: (reason: unknown) => warn(`Save failed — ${reasonText(reason)}`),
  exportWritten: (path: string) => ok(`HTML written — ${path}`),
  exportDownloaded: (name: string) => ok(`HTML downloaded as ${name}`),
  /** An export (`done` says where) whose images did not all fit in it: the rest link to their files. */
  exportImagesLinked: (done: StatusMessage, linked: number) =>
    warn(
      linked === 1
        ? `${done.text} (1 image past the 25 MB embedding limit left as a link)`
        : `${done.text} (${linked} images past the 25 MB embedding limit left as links)`,
    ),
  exportCancelled: () => info("Export cancelled — nothing written."),
  exportFailed: (reason: unknown) => warn(`Export failed — ${reasonText(reason)}`),
  editCancelled: () => info("Edit cancelled — nothing written."),
  nothingDroppable: () => warn("Nothing droppable — Ivrel reads .md and .txt files."),
  /** Paths from a command line or a launch of which none could be opened. */
  cannotOpen: (names: readonly string[]) =>
    warn(`Nothing to open in ${names.join(", ")} — Ivrel reads .md and .txt files and folders.`),
  renamed: (name: string, path: string) => info(`${name} was renamed on disk — now ${path}`),
  folderUnfollowed: (root: string) =>
    warn(`Changes to ${root} are not followed — the system's limit on watched folders is reached.`),
  docUnfollowed: (name: string) =>
    warn(`Changes to ${name} are not followed — the system's limit on watched files is reached.`),
  renderStopped: () => warn("Rendering stopped — this document is shown as plain text."),
  extendedMarkdown: (on: boolean) =>
    info(on ? "Extended Markdown on." : "Extended Markdown off — standard rendering."),
  shownAsText: () => warn("Too large to lay out — parts of this document are shown as plain text."),
  reloaded: (path: string) => info(`Reloaded — ${path} changed on disk.`),
  editsKept: (name: string) =>
    warn(`${name} changed on disk — your edits are kept; Save will ask before overwriting.`),
  removed: (name: string) => warn(`${name} was removed from disk — Save will write it again.`),
  linkMissing: (path: string) => warn(`No such document — ${path}`),
  openedOutside: (name: string) => info(`Opened ${name} with the desktop's application.`),
  outsideRefused: (name: string, reason: unknown) =>
    warn(`Not opened — ${name}: ${reasonText(reason)}.`),
  outsideUnavailable: (name: string) =>
    warn(`Not opened — ${name}: only .md and .txt documents open in the browser.`),
  /** A recent document opened at the place an earlier run left it: under a heading, or in `name`. */
  backWhereLeft: (at: string) => info(`Back where you left off — ${at}`),
  noLinksInSight: () => info("No links in sight to label."),
  singleKeys: (on: boolean) =>
    info(on ? "Single-key navigation on." : "Single-key navigation off."),
  webImageRefused: (reason: string) => warn(`Web image not loaded — ${reason}.`),
  recentMissing: (name: string) =>
    warn(`${name} is no longer there — removed from the recent list.`),
} as const;
