// Plain text as an HTML fragment: escaped, wrapped in the preformatted block.

/**
 * Escapes "&", "<" and ">" (ampersands first, so an entity already in the text
 * shows literally) and wraps the result in `<pre class="ivrel-plain">`.
 * Quotes pass unchanged; no line break is added.
 */
export function renderPlain(text: string): string {
  const escaped = text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
  return `<pre class="ivrel-plain">${escaped}</pre>`;
}
