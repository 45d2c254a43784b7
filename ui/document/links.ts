// What a click on a link inside the rendered document does: the page itself
// never navigates away.
import { NAMED_PREFIX } from "../render/sanitize";
import { isTextName } from "../text/names";

export type LinkAction =
  | { readonly type: "external"; readonly href: string }
  | { readonly type: "fragment"; readonly id: string }
  /** Another text document (a file: URL without fragment), to open in the window at `fragment`. */
  | { readonly type: "document"; readonly url: string; readonly fragment: string | null }
  /** Another local file or a folder (a file: URL), for the desktop's default application. */
  | { readonly type: "file"; readonly url: string }
  | { readonly type: "none" };

/** Links the desktop opens: web, mail, file-transfer, chat and telephone addresses. */
const EXTERNAL_PROTOCOLS: ReadonlySet<string> = new Set([
  "http:",
  "https:",
  "mailto:",
  "ftp:",
  "irc:",
  "tel:",
]);

function decodedFragment(raw: string): string {
  try {
    return decodeURIComponent(raw);
  } catch {
    // Keep the raw fragment when it is not valid percent-encoding.
    return raw;
  }
}

/** The last segment of a URL's path as text, escapes decoded ("" for a folder's "/"). */
function lastSegment(url: URL): string {
  const segment = url.pathname.slice(url.pathname.lastIndexOf("/") + 1);
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/**
 * Classifies a link's `href` attribute: web, mail, ftp, irc and tel links
 * open outside the page, "#…" moves within the document. With `docBase` (the document's place
 * as a file: URL), relative, absolute-path and file: links name local files:
 * a text document (by the document-name rule) opens in the window, anything
 * else (a folder, a PDF) goes to the desktop. Anything else does nothing.
 */
export function linkAction(href: string, base: string, docBase: string | null = null): LinkAction {
  if (href.startsWith("#")) return { type: "fragment", id: decodedFragment(href.slice(1)) };
  const scheme = /^[a-z][a-z0-9+.-]*:/i.test(href.trim());
  let url: URL;
  try {
    // A relative link resolves against the document, or names no outside place.
    if (!scheme && docBase === null) return { type: "none" };
    url = new URL(href, scheme ? base : (docBase ?? base));
  } catch {
    return { type: "none" };
  }
  if (EXTERNAL_PROTOCOLS.has(url.protocol)) return { type: "external", href: url.href };
  // Local places only from a document that has one; "//host/x" names no local file.
  if (url.protocol !== "file:" || docBase === null || url.host !== "") return { type: "none" };
  const fragment = url.hash === "" ? null : decodedFragment(url.hash.slice(1));
  url.hash = "";
  url.search = "";
  const name = lastSegment(url);
  return name !== "" && isTextName(name)
    ? { type: "document", url: url.href, fragment }
    : { type: "file", url: url.href };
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
