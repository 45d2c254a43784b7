// The labels of link hints, drawn by the page in a layer at the top of the
// document pane's content, so they scroll with the links they label. Each
// sits over the gap above its target's first letter, or beside it where that
// would cover another target (hintPlace.ts), and they are placed again as the
// layout changes.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { ArticleHandle } from "../document/article/articleHandle";
import { type Box, hintPlace, lettersOf } from "./hintPlace";
import type { Hints } from "./hints";

/** Puts each label of `layer` beside its target, clear of the targets and of each other. */
function place(layer: HTMLElement, targets: readonly HTMLElement[]): void {
  const origin = layer.getBoundingClientRect();
  const bounds =
    layer.closest(".pane")?.getBoundingClientRect() ?? document.body.getBoundingClientRect();
  // The targets' letters: a label may cover a line's underline and descenders.
  const taken: Box[] = targets.flatMap((t) => {
    const size = parseFloat(getComputedStyle(t).fontSize) || 0;
    return [...t.getClientRects()].map((r) => lettersOf(r, size));
  });
  targets.forEach((target, i) => {
    const label = layer.children[i];
    if (!(label instanceof HTMLElement)) return;
    const first = target.getClientRects()[0] ?? target.getBoundingClientRect();
    const { width, height } = label.getBoundingClientRect();
    const at = hintPlace(first, width, height, taken, bounds);
    label.style.left = `${at.left - origin.left}px`;
    label.style.top = `${at.top - origin.top}px`;
    label.dataset["place"] = at.side;
    taken.push(at);
  });
}

export function LinkHints({ hints, handle }: { hints: Hints; handle: ArticleHandle }) {
  const layer = useRef<HTMLDivElement>(null);
  const { targets, labels, typed } = hints;
  useLayoutEffect(() => {
    const el = layer.current;
    if (!el) return undefined;
    place(el, targets);
    let frame = 0;
    const soon = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          place(el, targets);
        });
    };
    // The pane's own scroll carries the labels along; a block scrolled sideways
    // inside it, a change of size or content moves the links under them.
    const pane = el.closest(".pane");
    const onScroll = (event: Event) => {
      if (event.target !== pane) soon();
    };
    pane?.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", soon);
    const sizes = new ResizeObserver(soon);
    const content = pane?.querySelector("article.doc, .empty");
    if (content) sizes.observe(content);
    const stop = handle.onInserted(soon);
    return () => {
      pane?.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", soon);
      sizes.disconnect();
      stop();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [targets, handle]);
  return (
    <div class="hint-layer" aria-hidden="true" ref={layer}>
      {labels.map((label) => {
        const on = label.startsWith(typed);
        return (
          <span class="hint-label" key={label} data-off={on ? undefined : "true"}>
            {on && typed !== "" && <span class="hint-typed">{typed}</span>}
            {on ? label.slice(typed.length) : label}
          </span>
        );
      })}
    </div>
  );
}
