// The editor writes its own styles into a style element, which the window's
// content-security policy refuses (its style sources carry a nonce the page
// never sees). Such an element's text is mirrored into a constructed style
// sheet instead, which the policy does not govern, and kept up to date as the
// editor adds rules. Where the element's styles apply (a browser, tests),
// nothing is mirrored.

let watching = false;
/** Each mirrored element's sheet, and the text it was last given. */
const mirrors = new WeakMap<HTMLStyleElement, { sheet: CSSStyleSheet; text: string }>();

function mirror(doc: Document, el: HTMLStyleElement): void {
  if (el.sheet !== null && !mirrors.has(el)) return;
  const text = el.textContent ?? "";
  let mirrored = mirrors.get(el);
  if (!mirrored) {
    mirrored = { sheet: new CSSStyleSheet(), text: "" };
    mirrors.set(el, mirrored);
    doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, mirrored.sheet];
  }
  // A sheet given its rules again restyles the whole page: only when they changed
  // (the head changes for other reasons too, such as the title).
  if (mirrored.text === text) return;
  mirrored.text = text;
  mirrored.sheet.replaceSync(text);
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
