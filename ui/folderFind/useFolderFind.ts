// Find in Folder as the reader window uses it: whether the pane is open, the
// session's state for the pane, the folder it searches kept up to date, and a result opened at
// its match — the document read (unless it is the one on show) and, once it
// is all in, the find bar opened on the same query with that match current.
import { useEffect, useReducer, useRef } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { FindSession } from "../find/findSession";
import type { ViewMode } from "../reader/store";
import type { DocRef, FolderQuery, FolderResult, FoundLine } from "../sources/types";
import { targetFor } from "./arrival";
import type { FolderFindSession, FolderFindState } from "./folderFindSession";
import { findOptionsOf } from "./options";
import type { ResultGroup } from "./results";

/**
 * Whether the pane is open, rendered again only when that changes (the pane
 * follows the rest of the session's state itself, so that results streaming
 * in redraw the pane alone); the session follows `folder`.
 */
export function useFolderFind(session: FolderFindSession, folder: FolderResult | null): boolean {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    let open = session.get().open;
    return session.subscribe(() => {
      if (session.get().open === open) return;
      open = session.get().open;
      update(0);
    });
  }, [session]);
  useEffect(() => session.setFolder(folder), [session, folder]);
  return session.get().open;
}

/** The session's whole state, rendered again on each change. */
export function useFolderFindState(session: FolderFindSession): FolderFindState {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => session.subscribe(() => update(0)), [session]);
  return session.get();
}

/** A result waiting for its document to come on show. */
interface Pending {
  readonly doc: DocRef;
  readonly line: FoundLine;
  readonly query: FolderQuery;
}

export interface ArrivalDeps {
  readonly handle: ArticleHandle;
  readonly find: FindSession;
  /** The document on show, its view, and its text (the edits while editing). */
  readonly doc: DocRef | null;
  readonly view: ViewMode;
  readonly text: string;
  /** What the view shows of it, null until it is there; a long document's beginning is `partial`. */
  readonly content: unknown;
  readonly partial: boolean;
  /** Opens a document that is not the one on show; resolves once it is (or nothing opened). */
  readonly openDoc: (doc: DocRef) => Promise<void>;
}

/** Answers the opener of results: call it with the result's document and line. */
export function useResultArrival(
  deps: ArrivalDeps,
): (group: ResultGroup, line: FoundLine, query: FolderQuery) => void {
  const pending = useRef<Pending | null>(null);
  const latest = useRef(deps);
  latest.current = deps;
  const { handle, find, doc, view, text, content, partial } = deps;

  useEffect(() => {
    const wanted = pending.current;
    if (!wanted || !doc || wanted.doc !== doc || content === null || partial) return undefined;
    let live = true;
    // After the place the document opens at is taken up (usePlaces), which also waits for this.
    void handle.settled().then(() => {
      if (!live || pending.current !== wanted) return;
      pending.current = null;
      find.openAt(
        wanted.query.query,
        findOptionsOf(wanted.query),
        targetFor(text, wanted.line, wanted.query, view === "rendered"),
      );
    });
    return () => {
      live = false;
    };
  }, [handle, find, doc, view, text, content, partial]);

  return (group, line, query) => {
    const now = latest.current;
    const open = now.doc;
    // The document on show is not read again: its unsaved edits stay, and they are what was searched.
    const same = open !== null && open.path === group.doc.path;
    const target = same ? open : group.doc;
    pending.current = { doc: target, line, query };
    if (same) {
      const { view: v, text: t } = now;
      void now.handle.settled().then(() => {
        if (pending.current?.doc !== target) return;
        pending.current = null;
        now.find.openAt(
          query.query,
          findOptionsOf(query),
          targetFor(t, line, query, v === "rendered"),
        );
      });
      return;
    }
    void now.openDoc(target);
  };
}
