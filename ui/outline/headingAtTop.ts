// Which heading of the outline the reader is at, and going to one: both
// through the document pane's handle.
import { useEffect, useState } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import { NAMED_PREFIX } from "../render/sanitize";

/** The outline's id of a heading element of the page (its id without the page's prefix). */
export function outlineId(element: Element | null): string | null {
  if (!element?.id) return null;
  return element.id.startsWith(NAMED_PREFIX) ? element.id.slice(NAMED_PREFIX.length) : element.id;
}

/**
 * The outline id of the heading at the top of the pane while `tracking`,
 * followed as the pane scrolls (once per frame at most) and as content comes in.
 */
export function useHeadingAtTop(handle: ArticleHandle, tracking: boolean): string | null {
  const [id, setId] = useState<string | null>(null);
  useEffect(() => {
    if (!tracking) return undefined;
    let frame = 0;
    const look = () => {
      frame = 0;
      const at = handle.headingAtTop();
      setId(at === null ? null : (handle.headings()[at]?.id ?? null));
    };
    const soon = () => {
      if (frame === 0) frame = requestAnimationFrame(look);
    };
    look();
    const stopScroll = handle.onScroll(soon);
    const stopInserted = handle.onInserted(soon);
    return () => {
      stopScroll();
      stopInserted();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [handle, tracking]);
  return tracking ? id : null;
}

/** Resolves after the page has had a chance to render and paint. */
const frame = () => new Promise<void>((go) => requestAnimationFrame(() => go()));

/**
 * Scrolls the pane so that the heading with outline id `id` is at its top.
 * From the raw view or the editor, `showRendered` puts the rendered view on
 * show first and the jump waits until its article is all in.
 */
export async function jumpToHeading(
  handle: ArticleHandle,
  id: string,
  showRendered: () => void,
): Promise<void> {
  if (handle.showing() !== "rendered") {
    showRendered();
    for (let i = 0; i < 60 && handle.showing() !== "rendered"; i++) await frame();
  }
  await handle.settled();
  const heading = handle.byId(NAMED_PREFIX + id) ?? handle.byId(id);
  if (heading) handle.scrollTo(heading);
}
