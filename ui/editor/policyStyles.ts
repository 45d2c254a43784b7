// The editor writes its own styles into a style element, which the window's
// content-security policy refuses (its style sources carry a nonce the page
// never sees). Such an element's text is mirrored into a constructed style
// sheet instead, which the policy does not govern, and kept up to date as the
// editor adds rules. Where the element's styles apply (a browser, tests),
// nothing is mirrored.

let watching = false;
const mirrors = new WeakMap<HTMLStyleElement, CSSStyleSheet>();

function mirror(doc: Document, el: HTMLStyleElement): void {
  if (el.sheet !== null && !mirrors.has(el)) return;
  let sheet = mirrors.get(el);
  if (!sheet) {
    sheet = new CSSStyleSheet();
    mirrors.set(el, sheet);
    doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, sheet];
  }
  sheet.replaceSync(el.textContent ?? "");
}

/** Mirrors, from now on, each refused style element of the document's head. */
export function mirrorRefusedStyles(doc: Document = document): void {
  if (watching || !("adoptedStyleSheets" in doc) || typeof CSSStyleSheet !== "function") return;
  watching = true;
  const head = doc.head;
  const all = () => {
    for (const el of head.querySelectorAll("style")) mirror(doc, el);
  };
  new MutationObserver(all).observe(head, { childList: true, subtree: true, characterData: true });
  all();
}
