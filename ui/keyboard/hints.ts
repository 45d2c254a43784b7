// Link hints: what gets a label (the links, checkboxes and summaries of the
// document in sight, or the empty screen's recent entries and its checkbox),
// and following one — exactly as a click would, or handing a local document
// to the desktop's application instead of opening it here.
import type { ArticleHandle } from "../document/article/articleHandle";
import { linkAction, type LinkAction } from "../document/links";
import { hintLabels } from "./hintLabels";

/** What is labelled in the document: what a click acts on (disabled checkboxes do nothing). */
const IN_DOCUMENT = 'a[href], area[href], input[type="checkbox"]:not(:disabled), summary';
/** What is labelled on the empty screen. */
const ON_EMPTY_SCREEN = ".pane .empty button, .pane .empty input[type='checkbox']";

/** Link hints on show: the targets in order, each with its label, and what has been typed. */
export interface Hints {
  readonly targets: readonly HTMLElement[];
  readonly labels: readonly string[];
  readonly typed: string;
  /** F: a local document goes to the desktop's application rather than opening here. */
  readonly outside: boolean;
}

function inSight(el: HTMLElement): boolean {
  const r = el.getBoundingClientRect();
  return (
    (r.width > 0 || r.height > 0) &&
    r.bottom > 0 &&
    r.right > 0 &&
    r.top < window.innerHeight &&
    r.left < window.innerWidth
  );
}

/** The targets in sight, top to bottom, each labelled; null when there are none. */
export function collectHints(handle: ArticleHandle, outside: boolean): Hints | null {
  const targets = handle.showing()
    ? handle.inSight(IN_DOCUMENT)
    : [...document.querySelectorAll<HTMLElement>(ON_EMPTY_SCREEN)].filter(inSight);
  // A summary's nested links and the like come once, in reading order.
  const unique = [...new Set(targets)];
  const labels = hintLabels(unique.length);
  if (labels.length === 0) return null;
  return { targets: unique.slice(0, labels.length), labels, typed: "", outside };
}

/** What following a label does beside a click: the link a local document is opened outside by. */
export function outsideAction(
  target: HTMLElement,
  docBase: string | null,
): Extract<LinkAction, { type: "file" }> | null {
  const link = target.closest("a[href], area[href]");
  if (!link) return null;
  const action = linkAction(link.getAttribute("href") ?? "", window.location.href, docBase);
  return action.type === "document" ? { type: "file", url: action.url } : null;
}

/**
 * Follows a labelled target: with `outside`, a link to a local document goes
 * to `follow` as a file for the desktop (through the same checks as any
 * file a link names); everything else is clicked, so it does exactly what a
 * click does (the document's own link handling, a checkbox toggled).
 */
export function followHint(
  target: HTMLElement,
  outside: boolean,
  docBase: string | null,
  follow: (action: LinkAction) => void,
): void {
  const elsewhere = outside ? outsideAction(target, docBase) : null;
  if (elsewhere) follow(elsewhere);
  else target.click();
}
