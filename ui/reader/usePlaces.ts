// Keeps the reader's place in each document for the session: remembered when
// what is on show goes, and taken up again when a document comes on show —
// at a fragment a link named, at the offset of a history entry, or where the
// reader left it (view switches, opening it again).
import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import type { ArticleHandle } from "../article/articleHandle";
import type { ViewMode } from "../readerState";
import type { DocRef } from "../sources/types";
import type { Arrival, Places } from "./places";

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
): void {
  // What the reader is in now: set once its place is taken up, cleared when it goes.
  const arrived = useRef<{ doc: DocRef; view: ViewMode } | null>(null);
  // The last document and view put in place, so that new content of it is not moved.
  const placed = useRef<{ doc: DocRef; view: ViewMode } | null>(null);

  useEffect(
    () =>
      handle.onLeave(() => {
        const at = arrived.current;
        arrived.current = null;
        if (at) places.remember(at.doc, at.view, handle.scrollTop());
      }),
    [handle, places],
  );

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
      arrival = places.arrive(doc, view);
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
        else if (!handle.goTo(arrival.fragment)) handle.scrollTo(0);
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
