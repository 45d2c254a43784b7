// The rendered view's document, through the window's render cache: rendered
// when the view wants it, the previous result of the same document kept while
// a new text of it renders, so the view neither blanks nor loses its scroll;
// a long document's beginning shown while its whole renders.
import { useEffect, useMemo, useReducer } from "preact/hooks";
import type { RenderedDocument } from "./document";
import type { RenderCache } from "./renderCache";

/**
 * What the rendered view shows of `text` of `doc`: for Markdown the latest
 * result for this document, else the beginning of a long text while it
 * renders (null until there is either), for plain text the text itself. Renders while `wanted`; `onStopped` hears of a render that had to
 * stop while it was still wanted.
 */
export function useRendered<D>(
  cache: RenderCache<D>,
  doc: D | null,
  text: string,
  markdown: boolean,
  wanted: boolean,
  onStopped: () => void,
): RenderedDocument | null {
  const [, update] = useReducer((n: number) => n + 1, 0);
  useEffect(() => cache.subscribe(() => update(0)), [cache]);

  useEffect(() => {
    if (!wanted || !markdown || doc === null || cache.get(doc, text)) return undefined;
    let live = true;
    void cache.render(doc, text).then((result) => {
      if (live && result?.stopped) onStopped();
    });
    return () => {
      live = false;
    };
  }, [cache, doc, text, markdown, wanted, cache.extended]);

  // One record per text, so the view fills its article once per text.
  const plain = useMemo((): RenderedDocument => ({ kind: "plain", text }), [text]);
  if (doc === null) return null;
  if (!markdown) return plain;
  const latest = cache.latest();
  return latest?.doc === doc ? latest.document : cache.preview(doc, text);
}
