// The document pane's progress bar: how much of a large document is in, or
// that it is still being rendered. Driven by the views as their content goes
// in, through the element itself, so that no render of the page is needed
// for each slice, and only by transforms, so that no layout is either. While
// the reader stays more than a screen above the end of what is in, the share
// goes on unseen: the rest arriving far below is no news to the reader, and
// the page stays still from the moment the document appears. Once the reader
// comes near that end, the bar shows until all is in.

/** A share from 0 to 1 (1: all in), "pending" while there is nothing to show yet, or null for none. */
export type Progress = number | "pending" | null;

/** Where what was in ended at the bar's last share: the end the reader could have come near. */
const lastEnd = new WeakMap<HTMLElement, number>();

/**
 * Whether the view of `pane` (the bar's scrolling pane) is more than a screen
 * above `end`. Read just after a slice was laid out, so it costs no layout of
 * its own.
 */
function farAbove(pane: HTMLElement, end: number): boolean {
  return end - (pane.scrollTop + pane.clientHeight) > pane.clientHeight;
}

/** Marks the bar quiet at the start of a share while the reader is far above the end; see the file comment. */
function quietOrShown(bar: HTMLElement, starting: boolean): void {
  const pane = bar.parentElement;
  if (!pane) return;
  const end = pane.scrollHeight;
  const before = starting ? end : (lastEnd.get(bar) ?? end);
  lastEnd.set(bar, end);
  if (starting) bar.toggleAttribute("data-quiet", farAbove(pane, end));
  else if (bar.hasAttribute("data-quiet") && !farAbove(pane, before))
    bar.removeAttribute("data-quiet");
}

/**
 * Shows `progress` on the pane's bar, whose first child is its fill (see
 * app.css: the bar appears only if the wait goes on).
 */
export function showProgress(bar: HTMLElement | null, progress: Progress): void {
  const fill = bar?.firstElementChild;
  if (!bar || !(fill instanceof HTMLElement)) return;
  if (progress === null || progress === 1) {
    bar.removeAttribute("data-on");
    bar.removeAttribute("data-pending");
    bar.removeAttribute("data-quiet");
    bar.removeAttribute("aria-valuenow");
    fill.style.removeProperty("transform");
    return;
  }
  const starting = !bar.hasAttribute("data-on") || bar.hasAttribute("data-pending");
  bar.setAttribute("data-on", "true");
  if (progress === "pending") {
    bar.setAttribute("data-pending", "true");
    bar.removeAttribute("data-quiet");
    bar.removeAttribute("aria-valuenow");
    fill.style.removeProperty("transform");
  } else {
    const share = Math.min(1, Math.max(0, progress));
    bar.removeAttribute("data-pending");
    quietOrShown(bar, starting);
    bar.setAttribute("aria-valuenow", String(Math.round(share * 100)));
    // A transform, not a width: changing it lays nothing out again.
    fill.style.transform = `scaleX(${share.toFixed(4)})`;
  }
}
