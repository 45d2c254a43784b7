// The window's tooltips, drawn by the page instead of the engine (whose
// tooltips stay up after a click until the pointer moves): the `data-tip` of
// the element under the pointer or with the keyboard focus, shown after a
// pause beside it, gone at once on a press, a key, a scroll, the pointer
// leaving or the element leaving the page, and not shown again for that
// element until the pointer has left it.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

/** How long the pointer rests on an element before its tooltip shows. */
export const TIP_DELAY_MS = 600;

/** The room kept between a tip and the window's edges, and below or above its element. */
const MARGIN = 4;
const GAP = 6;

interface Shown {
  readonly text: string;
  /** The element's box when the tip was asked for. */
  readonly anchor: DOMRect;
}

const anchorOf = (target: EventTarget | null): HTMLElement | null =>
  target instanceof Element ? target.closest<HTMLElement>("[data-tip]") : null;

/**
 * Where a tip of `width` × `height` goes for an element with the box `anchor`
 * in a window of `view`: below the element, or above it where there is no
 * room below; starting at its left edge, or ending at its right edge where
 * the tip would run past the window's, so that it stays beside its element.
 */
export function tipPlace(
  anchor: Pick<DOMRect, "left" | "right" | "top" | "bottom">,
  width: number,
  height: number,
  view: { readonly width: number; readonly height: number },
): { left: number; top: number } {
  const below = anchor.bottom + GAP;
  const top = below + height + MARGIN > view.height ? anchor.top - GAP - height : below;
  let left = anchor.left;
  if (left + width > view.width - MARGIN) left = anchor.right - width;
  left = Math.min(left, view.width - MARGIN - width);
  return { left: Math.max(MARGIN, left), top: Math.max(MARGIN, top) };
}

export function Tooltips() {
  const [shown, setShown] = useState<Shown | null>(null);
  const tip = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let anchor: HTMLElement | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The element whose tip a press or a key put away, until the pointer leaves it.
    let spent: HTMLElement | null = null;
    // While a tip shows, whether its element is still on the page: a control
    // removed or hidden under the pointer sends no pointer event at all.
    const watch = new MutationObserver(() => {
      if (anchor && (!anchor.isConnected || !anchor.dataset.tip || !anchor.getClientRects().length))
        hide();
    });

    const hide = () => {
      clearTimeout(timer);
      watch.disconnect();
      anchor = null;
      setShown(null);
    };
    const show = (at: HTMLElement, delay: number) => {
      clearTimeout(timer);
      anchor = at;
      timer = setTimeout(() => {
        if (anchor !== at || !at.isConnected || !at.dataset.tip) return;
        watch.observe(document.body, {
          subtree: true,
          childList: true,
          attributes: true,
          attributeFilter: ["data-tip", "hidden", "class", "style"],
        });
        setShown({ text: at.dataset.tip, anchor: at.getBoundingClientRect() });
      }, delay);
    };
    const onOver = (event: Event) => {
      const at = anchorOf(event.target);
      if (at === anchor) return;
      if (at !== spent) spent = null;
      if (!at || at === spent) return hide();
      show(at, TIP_DELAY_MS);
    };
    const onOut = (event: MouseEvent) => {
      const to = anchorOf(event.relatedTarget);
      if (to === anchor) return;
      if (to !== spent) spent = null;
      hide();
    };
    const putAway = () => {
      spent = anchor;
      hide();
    };
    const onFocus = (event: Event) => {
      const at = anchorOf(event.target);
      let keyboard = false;
      try {
        keyboard = at?.matches(":focus-visible") ?? false;
      } catch {
        // An engine without :focus-visible shows no tips on focus.
      }
      if (at && keyboard && at !== spent) show(at, TIP_DELAY_MS);
    };

    document.addEventListener("pointerover", onOver);
    document.addEventListener("mouseout", onOut);
    document.addEventListener("pointerdown", putAway, true);
    document.addEventListener("keydown", putAway, true);
    document.addEventListener("wheel", hide, { capture: true, passive: true });
    document.addEventListener("scroll", hide, true);
    document.addEventListener("focusin", onFocus);
    document.addEventListener("focusout", hide);
    window.addEventListener("blur", hide);
    return () => {
      clearTimeout(timer);
      watch.disconnect();
      document.removeEventListener("pointerover", onOver);
      document.removeEventListener("mouseout", onOut);
      document.removeEventListener("pointerdown", putAway, true);
      document.removeEventListener("keydown", putAway, true);
      document.removeEventListener("wheel", hide, true);
      document.removeEventListener("scroll", hide, true);
      document.removeEventListener("focusin", onFocus);
      document.removeEventListener("focusout", hide);
      window.removeEventListener("blur", hide);
    };
  }, []);

  // Placed once its own size is known, before it is painted.
  useLayoutEffect(() => {
    const el = tip.current;
    if (!shown || !el) return;
    const { width, height } = el.getBoundingClientRect();
    const { left, top } = tipPlace(shown.anchor, width, height, {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    el.style.left = `${left}px`;
    el.style.top = `${top}px`;
    el.style.visibility = "";
  }, [shown]);

  if (!shown) return null;
  return (
    <div
      ref={tip}
      class="tooltip"
      role="tooltip"
      // Unseen until placed (the layout effect), where the first frame would show it elsewhere.
      style={{ left: "0px", top: "0px", visibility: "hidden" }}
    >
      {shown.text}
    </div>
  );
}
