// What a click on a link inside the rendered document does: the page itself
// never navigates away.
import { NAMED_PREFIX } from "./render/sanitize";

export type LinkAction =
  | { readonly type: "external"; readonly href: string }
  | { readonly type: "fragment"; readonly id: string }
  | { readonly type: "none" };

const EXTERNAL_PROTOCOLS: ReadonlySet<string> = new Set(["http:", "https:", "mailto:"]);

/**
 * Classifies a link's `href` attribute: web and mail links open outside the
 * page, "#…" scrolls within the document, anything else does nothing.
 */
export function linkAction(href: string, base: string): LinkAction {
  if (href.startsWith("#")) {
    let id = href.slice(1);
    try {
      id = decodeURIComponent(id);
    } catch {
      // Keep the raw fragment when it is not valid percent-encoding.
    }
    return { type: "fragment", id };
  }
  let url: URL;
  try {
    url = new URL(href, base);
  } catch {
    return { type: "none" };
  }
  // A relative link resolves against the page itself: it names no outside place.
  if (!/^[a-z][a-z0-9+.-]*:/i.test(href.trim())) return { type: "none" };
  return EXTERNAL_PROTOCOLS.has(url.protocol)
    ? { type: "external", href: url.href }
    : { type: "none" };
}

/**
 * The element a fragment names inside `root`: by id, else an anchor by name.
 * The page prefixes a document's ids and names (see render/sanitize), so
 * "#intro" finds "user-content-intro" first, and the prefixed form answers too.
 */
export function fragmentTarget(root: Element, id: string): Element | null {
  if (id === "") return null;
  for (const want of [NAMED_PREFIX + id, id]) {
    for (const el of root.querySelectorAll("[id]")) if (el.id === want) return el;
    for (const el of root.querySelectorAll("a[name]")) {
      if (el.getAttribute("name") === want) return el;
    }
  }
  return null;
}
