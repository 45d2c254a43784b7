// The rendered document: what one render of a text gives besides its HTML —
// the outline, the addresses it refers to and its counts — and the same
// record for text shown as it is. The view, the export and everything that
// reads a document (find, outline, status line) start from it.
import GithubSlugger from "github-slugger";
import { decodeHTML } from "entities";

/** One heading: its level (1–6), its text and the id the view gives it. */
export interface Heading {
  readonly level: number;
  readonly text: string;
  /**
   * The heading's own id, else its slug, unique in the document ("install",
   * then "install-1"). The page's element carries it with the prefix of the
   * page's names; an export carries it as it is.
   */
  readonly id: string;
}

export interface Counts {
  readonly words: number;
  /** Unicode characters of the text a reader sees (not of the markup). */
  readonly characters: number;
}

/** A document rendered to HTML. `html` is the renderer's output exactly. */
export interface HtmlDocument {
  readonly kind: "html";
  readonly html: string;
  readonly outline: readonly Heading[];
  /** Link addresses (`a href`), in document order, as the HTML holds them. */
  readonly links: readonly string[];
  /** Image addresses (`img src`, each `source srcset` candidate), in document order. */
  readonly images: readonly string[];
  readonly counts: Counts;
}

/** Text shown as it is: a plain-text document, or one whose render was stopped. */
export interface PlainDocument {
  readonly kind: "plain";
  readonly text: string;
}

export type RenderedDocument = HtmlDocument | PlainDocument;

/** Whitespace-separated words and Unicode characters of `text`. */
export function countText(text: string): Counts {
  let words = 0;
  let inWord = false;
  let surrogates = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xdc00 && c <= 0xdfff && i > 0) {
      const h = text.charCodeAt(i - 1);
      if (h >= 0xd800 && h <= 0xdbff) surrogates++;
    }
    const space = c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x3000 || c === 0xfeff;
    if (space) inWord = false;
    else if (!inWord) {
      inWord = true;
      words++;
    }
  }
  return { words, characters: text.length - surrogates };
}

/** Elements whose start or end separates words; any other tag may sit inside a word. */
const BREAKS = new Set([
  "address", "article", "aside", "blockquote", "br", "caption", "dd", "details", "div", "dl",
  "dt", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr",
  "img", "input", "li", "ol", "p", "pre", "section", "summary", "table", "tbody", "td", "tfoot",
  "th", "thead", "tr", "ul",
]); // prettier-ignore

/** Elements whose content is not markup; skipped whole. */
const RAW_TEXT = new Set(["script", "style", "textarea", "title", "xmp", "iframe", "noembed"]);

/** A tag at the scan position: optional "/", name, then attributes, quotes kept whole. */
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)([^>"']*(?:(?:"[^"]*"|'[^']*')[^>"']*)*)>/y;
const ATTRIBUTE = /([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;

function decode(text: string): string {
  return text.includes("&") ? decodeHTML(text) : text;
}

function attribute(attrs: string, name: string): string | null {
  ATTRIBUTE.lastIndex = 0;
  for (let m = ATTRIBUTE.exec(attrs); m; m = ATTRIBUTE.exec(attrs)) {
    if (m[1]!.toLowerCase() === name) return decode(m[2] ?? m[3] ?? m[4] ?? "");
  }
  return null;
}

/** The addresses of a `srcset`: each candidate's address, before its descriptor. */
function srcsetAddresses(srcset: string): string[] {
  // A comma ends a candidate when whitespace follows it or a descriptor comes before it;
  // other commas belong to the address (data: addresses hold them).
  return srcset
    .split(/,\s+|(?<=\s\d+(?:\.\d+)?[wx]),/)
    .map((candidate) => candidate.trim().split(/\s+/)[0] ?? "")
    .filter((address) => address !== "");
}

/**
 * Describes rendered HTML: its headings with their slugs, the addresses it
 * links to and shows, and its counts. A scan of the markup as a browser would
 * tokenize it, without building a tree (the render worker has no DOM):
 * comments and the content of scripts and styles are skipped, entities decoded.
 */
export function describeHtml(html: string): HtmlDocument {
  const slugger = new GithubSlugger();
  const outline: Heading[] = [];
  const links: string[] = [];
  const images: string[] = [];
  let words = 0;
  let characters = 0;
  // The end of the last text run was inside a word that an inline tag may continue.
  let inWord = false;
  let heading: { level: number; text: string; id: string | null } | null = null;

  const text = (run: string) => {
    if (run === "") return;
    const decoded = decode(run);
    const counts = countText(decoded);
    const startsInWord = !/^\s/.test(decoded);
    words += counts.words - (inWord && startsInWord && counts.words > 0 ? 1 : 0);
    characters += counts.characters;
    inWord = !/\s$/.test(decoded);
    if (heading) heading.text += decoded;
  };

  let at = 0;
  while (at < html.length) {
    const lt = html.indexOf("<", at);
    if (lt < 0) {
      text(html.slice(at));
      break;
    }
    text(html.slice(at, lt));
    if (html.startsWith("<!--", lt)) {
      const end = html.indexOf("-->", lt + 4);
      at = end < 0 ? html.length : end + 3;
      continue;
    }
    TAG.lastIndex = lt;
    const m = TAG.exec(html);
    if (!m) {
      // A "<" that starts no tag is text.
      text("<");
      at = lt + 1;
      continue;
    }
    at = TAG.lastIndex;
    const closing = m[1] === "/";
    const name = m[2]!.toLowerCase();
    const attrs = m[3]!;
    if (BREAKS.has(name)) inWord = false;
    if (!closing && RAW_TEXT.has(name)) {
      const close = new RegExp(`</${name}`, "gi");
      close.lastIndex = at;
      at = close.exec(html)?.index ?? html.length;
      continue;
    }
    const level = /^h[1-6]$/.test(name) ? Number(name[1]) : 0;
    if (level && !closing) {
      heading = { level, text: "", id: attribute(attrs, "id") };
    } else if (level && closing && heading) {
      const title = heading.text.replace(/\s+/g, " ").trim();
      const slug = slugger.slug(title);
      outline.push({ level: heading.level, text: title, id: heading.id || slug });
      heading = null;
    } else if (!closing && name === "a") {
      const href = attribute(attrs, "href");
      if (href !== null) links.push(href);
    } else if (!closing && name === "img") {
      const src = attribute(attrs, "src");
      if (src !== null) images.push(src);
    } else if (!closing && name === "source") {
      const srcset = attribute(attrs, "srcset");
      if (srcset !== null) images.push(...srcsetAddresses(srcset));
    }
  }
  return { kind: "html", html, outline, links, images, counts: { words, characters } };
}
