// Memory between runs, in the page's storage like the other preferences: the
// documents and folders opened recently, the ones open when the window last
// showed them, and whether those reopen at start. Only refs that name the same
// document in a later run (the host's paths, exact forms included) are kept.
import type { DocRef } from "../sources/types";
import { readKey, writeKey, type KeyStorage } from "../platform/storage";

/** One remembered document or folder. `ref` is the source's, stored as it is. */
export interface RecentEntry {
  readonly kind: "doc" | "folder";
  /** The file or folder name. */
  readonly name: string;
  /** As shown. */
  readonly path: string;
  readonly ref: string;
}

/** What was open when the window last showed it. */
export interface LastOpen {
  readonly doc: RecentEntry | null;
  readonly folder: RecentEntry | null;
}

export const RECENT_KEY = "ivrel:recent";
export const LAST_KEY = "ivrel:last";
export const REOPEN_KEY = "ivrel:reopen";
/** Entries kept, documents and folders together, the latest first. */
export const RECENT_MAX = 10;

function isEntry(value: unknown): value is RecentEntry {
  if (typeof value !== "object" || value === null) return false;
  const e = value as Record<string, unknown>;
  return (
    (e["kind"] === "doc" || e["kind"] === "folder") &&
    typeof e["name"] === "string" &&
    typeof e["path"] === "string" &&
    typeof e["ref"] === "string"
  );
}

function entryOf(value: unknown): RecentEntry | null {
  if (!isEntry(value)) return null;
  return { kind: value.kind, name: value.name, path: value.path, ref: value.ref };
}

function parse(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** The stored list: entries that do not read as one are skipped, at most RECENT_MAX. */
export function readRecent(storage: KeyStorage | null): RecentEntry[] {
  const stored = parse(readKey(storage, RECENT_KEY));
  if (!Array.isArray(stored)) return [];
  return stored
    .map(entryOf)
    .filter((e): e is RecentEntry => e !== null)
    .slice(0, RECENT_MAX);
}

/** What was last open; a part that does not read as an entry of its kind is none. */
export function readLast(storage: KeyStorage | null): LastOpen {
  const stored = parse(readKey(storage, LAST_KEY));
  const part = (key: "doc" | "folder") => {
    const record = typeof stored === "object" && stored !== null ? stored : {};
    const value = entryOf((record as Record<string, unknown>)[key]);
    return value?.kind === key ? value : null;
  };
  return { doc: part("doc"), folder: part("folder") };
}

/** Reopening at start is on unless stored as exactly "false". */
export function readReopen(storage: KeyStorage | null): boolean {
  return readKey(storage, REOPEN_KEY) !== "false";
}

const same = (a: RecentEntry, b: RecentEntry) => a.kind === b.kind && a.ref === b.ref;

/** `list` with `entry` first, once, and at most RECENT_MAX entries. */
export function remembered(list: readonly RecentEntry[], entry: RecentEntry): RecentEntry[] {
  return [entry, ...list.filter((e) => !same(e, entry))].slice(0, RECENT_MAX);
}

/** `list` without `entry`. */
export function forgotten(list: readonly RecentEntry[], entry: RecentEntry): RecentEntry[] {
  return list.filter((e) => !same(e, entry));
}

/** The entry for a document, or null when its ref does not last beyond this run. */
export function docEntry(doc: DocRef): RecentEntry | null {
  if (typeof doc.ref !== "string") return null;
  return { kind: "doc", name: doc.name, path: doc.path, ref: doc.ref };
}

/** An entry as Open Recent lists it: its path, a folder's with a "/" after it. */
export function recentLabel(entry: RecentEntry): string {
  return entry.kind === "folder" && !entry.path.endsWith("/") ? `${entry.path}/` : entry.path;
}

/** The document an entry names. */
export function entryDoc(entry: RecentEntry): DocRef {
  return { name: entry.name, path: entry.path, ref: entry.ref };
}

/**
 * The owner of the memory: it reads it once, keeps it up to date in storage
 * and tells its listeners of each change. Page thread only.
 */
export class RecentStore {
  private entries: RecentEntry[];
  private reopenOn: boolean;
  private lastOpen: LastOpen;
  /** What was open when the page started, before anything of this run. */
  readonly atStart: LastOpen;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly storage: KeyStorage | null) {
    this.entries = readRecent(storage);
    this.reopenOn = readReopen(storage);
    this.lastOpen = readLast(storage);
    this.atStart = this.lastOpen;
  }

  list(): readonly RecentEntry[] {
    return this.entries;
  }

  reopen(): boolean {
    return this.reopenOn;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  setReopen(on: boolean): void {
    this.reopenOn = on;
    writeKey(this.storage, REOPEN_KEY, String(on));
    this.changed();
  }

  /** `entry` of its kind is open now (null: none of that kind is). */
  opened(kind: "doc" | "folder", entry: RecentEntry | null): void {
    if (entry) this.entries = remembered(this.entries, entry);
    this.lastOpen = { ...this.lastOpen, [kind]: entry };
    this.save();
  }

  /** Drops `entry` from the list and from what was last open. */
  forget(entry: RecentEntry): void {
    this.entries = forgotten(this.entries, entry);
    const { doc, folder } = this.lastOpen;
    this.lastOpen = {
      doc: doc && same(doc, entry) ? null : doc,
      folder: folder && same(folder, entry) ? null : folder,
    };
    this.save();
  }

  clear(): void {
    this.entries = [];
    this.save();
  }

  private save(): void {
    writeKey(this.storage, RECENT_KEY, JSON.stringify(this.entries));
    writeKey(this.storage, LAST_KEY, JSON.stringify(this.lastOpen));
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
