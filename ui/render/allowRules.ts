// Rules of the sanitizer's allow-lists that the render worker (which has no
// sanitizer) reads too: which addresses links and images may hold, and which
// classes the page's own renderers give.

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
