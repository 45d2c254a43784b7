// The document pane's progress bar: that a document is still being rendered,
// or how much of a part of it too large to lay out at once is in (a part is
// laid out once it comes into sight, so the reader is always near it). Driven
// by the views through the element itself, so that no render of the page is
// needed for each slice, and only by transforms, so that no layout is either.

/** A share from 0 to 1 (1: all in), "pending" while there is nothing to show yet, or null for none. */
export type Progress = number | "pending" | null;

/**
 * Shows `progress` on the pane's bar, whose first child is its fill (see
 * document/document.css: the bar appears only if the wait goes on).
 */
export function showProgress(bar: HTMLElement | null, progress: Progress): void {
  const fill = bar?.firstElementChild;
  if (!bar || !(fill instanceof HTMLElement)) return;
  if (progress === null || progress === 1) {
    bar.removeAttribute("data-on");
    bar.removeAttribute("data-pending");
    bar.removeAttribute("aria-valuenow");
    fill.style.removeProperty("transform");
    return;
  }
  bar.setAttribute("data-on", "true");
  if (progress === "pending") {
    bar.setAttribute("data-pending", "true");
    bar.removeAttribute("aria-valuenow");
    fill.style.removeProperty("transform");
  } else {
    const share = Math.min(1, Math.max(0, progress));
    bar.removeAttribute("data-pending");
    bar.setAttribute("aria-valuenow", String(Math.round(share * 100)));
    // A transform, not a width: changing it lays nothing out again.
    fill.style.transform = `scaleX(${share.toFixed(4)})`;
  }
}
