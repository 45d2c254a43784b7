// The window's tooltips, drawn by the page instead of the engine (whose
// tooltips stay up after a click until the pointer moves): the `data-tip` of
// the element under the pointer or with the keyboard focus, shown after a
// pause, gone at once on a press, a key, a scroll or the pointer leaving, and
// not shown again for that element until the pointer has left it.
import { useEffect, useState } from "preact/hooks";

/** How long the pointer rests on an element before its tooltip shows. */
export const TIP_DELAY_MS = 600;

interface Shown {
  readonly text: string;
  readonly left: number;
  readonly top: number;
}

const anchorOf = (target: EventTarget | null): HTMLElement | null =>
  target instanceof Element ? target.closest<HTMLElement>("[data-tip]") : null;

/** Where the tip goes: under the anchor, or above it where there is no room below. */
function place(anchor: HTMLElement): Shown {
  const r = anchor.getBoundingClientRect();
  const below = r.bottom + 6;
  const top = below + 28 > window.innerHeight ? r.top - 34 : below;
  const left = Math.max(4, Math.min(r.left, window.innerWidth - 240));
  return { text: anchor.dataset.tip ?? "", left, top };
}

export function Tooltips() {
  const [shown, setShown] = useState<Shown | null>(null);

  useEffect(() => {
    let anchor: HTMLElement | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The element whose tip a press or a key put away, until the pointer leaves it.
    let spent: HTMLElement | null = null;

    const hide = () => {
      clearTimeout(timer);
      anchor = null;
      setShown(null);
    };
    const show = (at: HTMLElement, delay: number) => {
      clearTimeout(timer);
      anchor = at;
      timer = setTimeout(() => {
        if (anchor === at && at.isConnected && at.dataset.tip) setShown(place(at));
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

  if (!shown) return null;
  return (
    <div class="tooltip" role="tooltip" style={{ left: `${shown.left}px`, top: `${shown.top}px` }}>
      {shown.text}
    </div>
  );
}
