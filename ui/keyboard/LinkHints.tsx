// The labels of link hints, drawn by the page in a layer at the top of the
// document pane's content, so they scroll with the links they label. Each
// sits just before its link's first letter (above it where there is no room
// before it), and they are placed again as the layout changes.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { ArticleHandle } from "../article/articleHandle";
import type { Hints } from "./hints";

/** Puts each label of `layer` beside its target. */
function place(layer: HTMLElement, targets: readonly HTMLElement[]): void {
  const origin = layer.getBoundingClientRect();
  const edge = layer.closest(".pane")?.getBoundingClientRect().left ?? 0;
  targets.forEach((target, i) => {
    const label = layer.children[i];
    if (!(label instanceof HTMLElement)) return;
    const first = target.getClientRects()[0] ?? target.getBoundingClientRect();
    label.style.left = `${first.left - origin.left}px`;
    label.style.top = `${(first.top + first.bottom) / 2 - origin.top}px`;
    delete label.dataset["place"];
    if (label.getBoundingClientRect().left >= edge) return;
    // No room before the link: over its first line instead, never on its letters.
    label.dataset["place"] = "above";
    label.style.top = `${first.top - origin.top}px`;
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
