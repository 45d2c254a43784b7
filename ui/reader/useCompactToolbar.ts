// Whether the toolbar's labels fit: measured, not guessed from the window's
// width, so a long theme name or buttons added later still leave one row.
import { type RefObject } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

/**
 * Sets `data-compact` on the toolbar while its buttons' labels would not fit
 * in one row; measured with the labels shown, before the frame is painted,
 * whenever the toolbar's width or content differs from the last measure.
 * Measuring shows the labels for a moment, which has the toolbar painted
 * again; a render or a resize report that changes neither measures nothing.
 */
export function useCompactToolbar(ref: RefObject<HTMLElement>): void {
  const measured = useRef("");
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar) return;
    const fit = () => {
      const key = `${bar.clientWidth}\n${bar.innerHTML}`;
      if (key === measured.current) return;
      measured.current = key;
      bar.removeAttribute("data-compact");
      if (bar.scrollWidth > bar.clientWidth) bar.setAttribute("data-compact", "true");
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(fit);
    observer.observe(bar);
    return () => observer.disconnect();
  });
}
