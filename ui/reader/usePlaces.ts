// Keeps the reader's place in each document: remembered when what is on show
// goes (and, for the runs to come, as the reader scrolls), and taken up again
// when a document comes on show — at a fragment a link named, at the offset
// of a history entry, or where the reader left it (view switches, opening it
// again, in this run or an earlier one).
import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { ViewMode } from "./store";
import { headingText } from "../render/prepare";
import { NAMED_PREFIX } from "../render/sanitize";
import type { DocRef } from "../sources/types";
import { isMarkdownName } from "../text/names";
import type { Arrival, Places } from "./places";
import type { SavedPlace } from "./savedPlaces";

/** How long the pane stays still before a place is kept for later runs (ms). */
const KEEP_AFTER_MS = 400;

/** A heading within this many pixels below the pane's top still counts as the one at the top. */
const TOP_SLACK = 8;

/** Where the reader is in `view` of what `handle` shows, as a place to keep. */
export function placeNow(
  handle: ArticleHandle,
  view: ViewMode,
  version: string | null,
): SavedPlace {
  const heading = handle.headingAtTop(TOP_SLACK);
  const top = heading === null ? null : handle.headingTop(heading);
  const id = heading === null ? null : (handle.headings()[heading]?.id ?? null);
  if (id !== null && top !== null && top <= TOP_SLACK)
    return { view, heading: id, offset: Math.max(0, Math.round(-top)), version };
  return { view, heading: null, offset: Math.round(handle.scrollTop()), version };
}

/**
 * Takes the reader back to where an earlier run left `doc`: under the same
 * heading, as far below it as then, or (the document changed since) at the
 * heading itself; at the top when that heading is gone. Answers what the
 * reader is back at — the heading's text, or the document's name for a place
 * above any heading — or null when that is the top.
 */
export function returnTo(
  handle: ArticleHandle,
  doc: DocRef,
  saved: SavedPlace,
  changed: boolean,
): string | null {
  if (saved.heading !== null) {
    const heading = handle.byId(NAMED_PREFIX + saved.heading) ?? handle.byId(saved.heading);
    if (!heading) {
      handle.scrollTo(0);
      return null;
    }
    handle.scrollTo(heading);
    if (!changed) handle.scrollBy(saved.offset);
    return headingText(heading) || doc.name;
  }
  if (changed || saved.offset <= 0) {
    handle.scrollTo(0);
    return null;
  }
  handle.scrollTo(saved.offset);
  return doc.name;
}

/** What `usePlaces` needs beyond the content, for places between runs. */
export interface PlaceOptions {
  /** The version of `doc` on show; null when unknown. */
  readonly version?: string | null;
  /** Told, once, that the reader is back where an earlier run left off (see `returnTo`). */
  readonly onReturn?: (at: string) => void;
}

/**
 * `content` is what the view shows of `doc` in `view`, null while it is not
 * there yet; a new value for the same document and view (read again, edited)
 * keeps the place the view keeps. `partial` content (a long document's
 * beginning) takes up no place but the top: a fragment or an offset waits for
 * the content that follows.
 */
export function usePlaces(
  handle: ArticleHandle,
  places: Places,
  doc: DocRef | null,
  view: ViewMode,
  content: unknown,
  partial = false,
  options: PlaceOptions = {},
): void {
  // What the reader is in now: set once its place is taken up, cleared when it goes.
  const arrived = useRef<{ doc: DocRef; view: ViewMode } | null>(null);
  // The last document and view put in place, so that new content of it is not moved.
  const placed = useRef<{ doc: DocRef; view: ViewMode } | null>(null);
  const latest = useRef(options);
  latest.current = options;

  // The place for later runs: kept once the pane has stayed still a moment,
  // when what is on show goes, and when the page goes away.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const keep = () => {
      clearTimeout(timer);
      timer = undefined;
      const at = arrived.current;
      const shows = handle.showing();
      if (!at || (shows !== "rendered" && shows !== "raw")) return;
      // The place a later run comes back to is in the view the document opens in.
      if (at.view !== (isMarkdownName(at.doc.name) ? "rendered" : "raw")) return;
      places.keep(at.doc, placeNow(handle, at.view, latest.current.version ?? null));
    };
    const stopScroll = handle.onScroll(() => {
      clearTimeout(timer);
      if (arrived.current) timer = setTimeout(keep, KEEP_AFTER_MS);
    });
    const stopLeave = handle.onLeave(() => {
      keep();
      const at = arrived.current;
      arrived.current = null;
      if (at) places.remember(at.doc, at.view, handle.scrollTop());
    });
    window.addEventListener("pagehide", keep);
    return () => {
      clearTimeout(timer);
      stopScroll();
      stopLeave();
      window.removeEventListener("pagehide", keep);
    };
  }, [handle, places]);

  // A layout effect, so that a view coming on show at the top is there before
  // the reader can scroll it: a later move would undo the reader's own.
  useLayoutEffect(() => {
    if (!doc) placed.current = null;
    if (!doc || content === null) return undefined;
    const last = placed.current;
    const fresh = last?.doc !== doc || last.view !== view;
    let arrival: Arrival = null;
    if (fresh) {
      placed.current = { doc, view };
      arrival = places.arrive(doc, view, latest.current.version ?? null);
      if (arrival === null) handle.scrollTo(0);
    }
    // The rendered article keeps the pane's offset while it goes in, so a
    // document new to it goes to the top again once it is all in; the raw
    // text and the editor start at the top of their own.
    const later = fresh && (arrival !== null || view === "rendered");
    let live = true;
    let done = false;
    void handle.settled().then(() => {
      if (!live || (partial && arrival !== null)) return;
      done = true;
      if (later) {
        if (arrival === null) handle.scrollTo(0);
        else if ("top" in arrival) handle.scrollTo(arrival.top);
        else if ("saved" in arrival) {
          const at = returnTo(handle, doc, arrival.saved, arrival.changed);
          if (at !== null) latest.current.onReturn?.(at);
        } else if (!handle.goTo(arrival.fragment)) handle.scrollTo(0);
      }
      arrived.current = { doc, view };
    });
    return () => {
      live = false;
      // Content that goes before it is all in leaves its arrival to what comes next.
      if (!done && fresh) {
        placed.current = last;
        if (arrival !== null) places.expect(doc, arrival);
      }
    };
  }, [handle, places, doc, view, content, partial]);
}
