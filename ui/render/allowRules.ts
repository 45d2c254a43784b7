// Rules of the sanitizer's allow-lists that the render worker (which has no
// sanitizer) reads too: which elements and attributes a document keeps, which
// addresses links and images may hold, and which classes the page's own
// renderers give.

/** Elements a document keeps; anything else is dropped and its text kept (its content too, except for scripts, styles and frames). */
export const ALLOWED_TAGS: readonly string[] = [
  "a", "abbr", "b", "bdi", "bdo", "blockquote", "br", "caption", "cite", "code", "col",
  "colgroup", "dd", "del", "details", "dfn", "div", "dl", "dt", "em", "figcaption", "figure",
  "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img", "input", "ins", "kbd", "li", "mark",
  "ol", "p", "picture", "pre", "q", "rp", "rt", "ruby", "s", "samp", "small", "source", "span",
  "strike", "strong", "sub", "summary", "sup", "table", "tbody", "td", "tfoot", "th", "thead",
  "time", "tr", "tt", "u", "ul", "var", "wbr",
]; // prettier-ignore

/** Attributes a document keeps on those elements; no event handlers, styles or targets. */
export const ALLOWED_ATTR: readonly string[] = [
  "abbr", "align", "alt", "border", "cellpadding", "cellspacing", "checked", "cite", "class",
  "clear", "colspan", "datetime", "dir", "disabled", "headers", "height", "href", "hreflang",
  "hspace", "id", "lang", "loading", "media", "name", "nowrap", "open", "rel", "reversed", "role", "rowspan",
  "scope", "sizes", "span", "src", "srcset", "start", "summary", "title", "type", "valign",
  "value", "vspace", "width",
]; // prettier-ignore

/** Ids and names carry this prefix in the page, so none can shadow a global of the page. */
export const NAMED_PREFIX = "user-content-";

/**
 * Addresses an `href` or `src` may hold: web, mail and file addresses, the
 * file-transfer, chat and telephone ones the code-hosting sites keep, and
 * relative ones (which hold no scheme at all). `javascript:`, the app's own
 * scheme and every other scheme are dropped; images may also be `data:`.
 */
export const ALLOWED_URI =
  /^(?:(?:https?|mailto|file|ftp|irc|tel):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

/** What the sanitizer leaves out of an address before it judges it: spaces and controls. */
const IGNORED = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g; // eslint-disable-line no-control-regex -- controls are what it finds

/** Whether the sanitizer keeps `value` (an attribute's value as the page reads it) as an address. */
export function isAllowedAddress(value: string): boolean {
  return ALLOWED_URI.test(value.replace(IGNORED, ""));
}

/** Class names the page's own renderers give; a document's other classes are dropped. */
export const ALLOWED_CLASS = /^(?:language-[\w#+.-]+|ivrel-plain)$/;
