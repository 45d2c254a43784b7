// Where the reader was in each of the recent documents, kept between runs in
// the page's storage: the heading at the top of the pane and how far below
// its top the reader had read, with the document's version then, so that a
// document changed since goes back to the heading alone.
import type { ViewMode } from "./store";
import type { DocRef } from "../sources/types";
import { readKey, writeKey, type KeyStorage } from "../platform/storage";
import { docKey } from "./history";
import type { RecentEntry } from "./recent";

export const PLACES_KEY = "ivrel:places";

/** One document's place. */
export interface SavedPlace {
  /** The view the place is in. */
  readonly view: ViewMode;
  /** The outline id of the heading at the top; null above the first heading, or without any. */
  readonly heading: string | null;
  /** Pixels from the heading's top (the document's top without one) down to the pane's top. */
  readonly offset: number;
  /** The document's version then; null when it was not known. */
  readonly version: string | null;
}

function placeOf(value: unknown): SavedPlace | null {
  if (typeof value !== "object" || value === null) return null;
  const p = value as Record<string, unknown>;
  const view = p["view"];
  const heading = p["heading"];
  const offset = p["offset"];
  const version = p["version"];
  if (view !== "rendered" && view !== "raw") return null;
  if (heading !== null && typeof heading !== "string") return null;
  if (typeof offset !== "number" || !Number.isFinite(offset) || offset < 0) return null;
  if (version !== null && typeof version !== "string") return null;
  return { view, heading, offset, version };
}

/** The stored places by document key; entries that do not read as a place are skipped. */
export function readPlaces(storage: KeyStorage | null): Map<string, SavedPlace> {
  const places = new Map<string, SavedPlace>();
  let stored: unknown = null;
  try {
    stored = JSON.parse(readKey(storage, PLACES_KEY) ?? "null") as unknown;
  } catch {
    return places;
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return places;
  for (const [key, value] of Object.entries(stored)) {
    const place = placeOf(value);
    if (place) places.set(key, place);
  }
  return places;
}

/**
 * The memory of places between runs. It keeps places of the recent
 * documents only (`recent` answers the list as it is now): a document that
 * leaves the list loses its place at the next write. Page thread only.
 */
export class SavedPlaces {
  private readonly places: Map<string, SavedPlace>;

  constructor(
    private readonly storage: KeyStorage | null,
    private readonly recent: () => readonly RecentEntry[],
  ) {
    this.places = readPlaces(storage);
  }

  /** Where the reader was in `view` of `doc` in an earlier run (or this one), or null. */
  recall(doc: DocRef, view: ViewMode): SavedPlace | null {
    const place = this.places.get(docKey(doc));
    return place?.view === view ? place : null;
  }

  /** The reader is at `place` in `doc`. */
  keep(doc: DocRef, place: SavedPlace): void {
    const key = docKey(doc);
    const was = this.places.get(key);
    if (
      was &&
      was.view === place.view &&
      was.heading === place.heading &&
      was.offset === place.offset &&
      was.version === place.version
    )
      return;
    this.places.set(key, place);
    const kept = new Set(this.recent().flatMap((e) => (e.kind === "doc" ? [e.ref] : [])));
    for (const k of [...this.places.keys()]) if (!kept.has(k)) this.places.delete(k);
    writeKey(this.storage, PLACES_KEY, JSON.stringify(Object.fromEntries(this.places)));
  }
}
