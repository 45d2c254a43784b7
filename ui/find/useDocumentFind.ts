// The find bar's session over the document pane: searched again whenever the
// pane shows something else, closed with the document.
import { useEffect, useMemo } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { EditBuffer } from "../document/editor/editBuffer";
import type { ViewMode } from "../reader/store";
import type { DocRef } from "../sources/types";
import { FindSession } from "./findSession";
import { useFind } from "./useFind";

export interface FindTarget {
  readonly doc: DocRef | null;
  readonly view: ViewMode;
  readonly editing: boolean;
  /** Whether the editor shows the text (it is searched through its buffer). */
  readonly inEditor: boolean;
  readonly shown: string;
  readonly buffer: EditBuffer | null;
}

export function useDocumentFind(
  handle: ArticleHandle,
  { doc, view, editing, inEditor, shown, buffer }: FindTarget,
) {
  const find = useMemo(() => new FindSession(handle), [handle]);
  // Changes whenever the pane shows something else that no insertion announces.
  const shownKey = useMemo(() => ({}), [doc, view, editing, editing && !inEditor ? shown : null]);
  const found = useFind(find, handle, shownKey, inEditor ? buffer : null);
  useEffect(() => {
    if (!doc) find.close();
  }, [doc, find]);
  return { find, found };
}
