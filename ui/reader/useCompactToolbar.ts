// Whether the toolbar's labels fit: measured, not guessed from the window's
// width, so a long theme name or buttons added later still leave one row.
import { type RefObject } from "preact";
import { useLayoutEffect } from "preact/hooks";

/**
 * Sets `data-compact` on the toolbar while its buttons' labels would not fit
 * in one row; measured with the labels shown after every render and resize,
 * before the frame is painted.
 */
export function useCompactToolbar(ref: RefObject<HTMLElement>): void {
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar) return;
    let width = -1;
    const fit = () => {
      width = bar.clientWidth;
      bar.removeAttribute("data-compact");
      if (bar.scrollWidth > width) bar.setAttribute("data-compact", "true");
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    // Measuring shows the labels for a moment, which has the toolbar painted
    // again: only a new width is measured again (the observer's first report
    // is the width just measured).
    const observer = new ResizeObserver(() => {
      if (bar.clientWidth !== width) fit();
    });
    observer.observe(bar);
    return () => observer.disconnect();
  });
}
