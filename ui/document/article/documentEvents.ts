// What a shown document's article does with the events its content raises:
// link clicks stay inside the page (outside links open elsewhere, the rest go
// to the reader window), images that fail become placeholders, and forms in
// a document's raw HTML never submit. The rendered view's article and the
// preview's share them.
import type { JSX } from "preact";
import { fragmentTarget, linkAction, type LinkAction } from "../links";
import { markFailedImage } from "../../render/images";

/** What the document's links lead to: the document's place and who follows them. */
export interface LinkContext {
  readonly base: string | null;
  readonly onLink: ((action: LinkAction) => void) | null;
}

/** Keeps link clicks inside the page: outside links open elsewhere, the rest go to `links`. */
export function onDocumentClick(
  event: JSX.TargetedMouseEvent<HTMLElement>,
  links: LinkContext,
): void {
  const target = event.target;
  if (!(target instanceof Element)) return;
  const link = target.closest("a[href], area[href]");
  if (!link || !event.currentTarget.contains(link)) return;
  event.preventDefault();
  const action = linkAction(link.getAttribute("href") ?? "", window.location.href, links.base);
  if (action.type === "external") {
    window.open(action.href, "_blank", "noopener");
  } else if (links.onLink) {
    links.onLink(action);
  } else if (action.type === "fragment") {
    fragmentTarget(event.currentTarget, action.id)?.scrollIntoView();
  }
}

/** An image of the document that could not be shown becomes its placeholder. */
export function onDocumentError(event: Event): void {
  if (event.target instanceof HTMLImageElement) markFailedImage(event.target);
}

/** Forms in a document's raw HTML must not submit the page away. */
export function onDocumentSubmit(event: Event): void {
  event.preventDefault();
}
