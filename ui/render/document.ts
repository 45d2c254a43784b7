// The rendered document: what one render of a text gives besides its HTML —
// the outline, the addresses it refers to and its counts — and the same
// record for text shown as it is. The view, the export and everything that
// reads a document (find, outline, status line) start from it.
import GithubSlugger from "github-slugger";
import { decodeHTML } from "entities";
import { parseSrcset } from "./srcset";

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
  /** Rendered by the extended renderer, whose extras the sanitizer then keeps. */
  readonly extended?: boolean;
  /** Only a long text's beginning, shown while the whole renders (see text/preview.ts). */
  readonly partial?: boolean;
  /**
   * The mark between the runs of `html` that are the renderer's own markup
   * and those the sanitizer must judge (see text/trustMarks.ts); without it,
   * the sanitizer judges all of it.
   */
  readonly mark?: string;
}

/** Text shown as it is: a plain-text document, or one whose render was stopped. */
export interface PlainDocument {
  readonly kind: "plain";
  readonly text: string;
}

export type RenderedDocument = HtmlDocument | PlainDocument;

function isSpace(c: number): boolean {
  return c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x3000 || c === 0xfeff;
}

/** Whitespace-separated words and Unicode characters of `text`. */
export function countText(text: string): Counts {
  const counter = new TextCounter();
  counter.add(text, 0, text.length, false);
  return { words: counter.words, characters: counter.characters };
}

/**
 * Counts words and characters run after run, a word going on across runs
 * until a break. With `entities`, a character reference ("&amp;", "&#233;")
 * counts as the one character it stands for. Character codes, not regular
 * expressions: the render worker scans every document's HTML with it.
 */
class TextCounter {
  words = 0;
  characters = 0;
  inWord = false;

  add(text: string, from: number, to: number, entities: boolean): void {
    let words = this.words;
    let characters = this.characters;
    let inWord = this.inWord;
    for (let i = from; i < to; i++) {
      let c = text.charCodeAt(i);
      if (c >= 0xdc00 && c <= 0xdfff && i > from) {
        const h = text.charCodeAt(i - 1);
        // The second half of a pair: its character is counted already.
        if (h >= 0xd800 && h <= 0xdbff) continue;
      }
      if (entities && c === 38 /* & */) {
        const semi = text.indexOf(";", i + 2);
        if (semi > 0 && semi < to && semi - i <= 32 && isReference(text, i + 1, semi)) {
          c = isNbsp(text, i + 1, semi) ? 32 : 38;
          i = semi;
        }
      }
      characters++;
      if (isSpace(c)) inWord = false;
      else if (!inWord) {
        inWord = true;
        words++;
      }
    }
    this.words = words;
    this.characters = characters;
    this.inWord = inWord;
  }
}

/** Whether the reference name between `from` and `to` stands for a no-break space. */
function isNbsp(text: string, from: number, to: number): boolean {
  const length = to - from;
  if (length !== 4) return false;
  const name = text.slice(from, to).toLowerCase();
  return name === "nbsp" || name === "#160" || name === "#xa0";
}

/** Letters and digits, or "#" and then digits or "x" and hex digits: the name of a reference. */
function isReference(text: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    const alnum = (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
    if (!alnum && !(c === 35 && i === from)) return false;
  }
  return true;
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

const ATTRIBUTE = /([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;

function isNameChar(c: number): boolean {
  return (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 45;
}

/** The index just past the ">" that ends the tag whose attributes start at `from`; quotes kept whole. */
function tagEnd(html: string, from: number): number {
  for (let i = from; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (c === 62 /* > */) return i + 1;
    if (c === 34 /* " */ || c === 39 /* ' */) {
      const close = html.indexOf(c === 34 ? '"' : "'", i + 1);
      if (close < 0) return -1;
      i = close;
    }
  }
  return -1;
}

function decode(text: string): string {
  return text.includes("&") ? decodeHTML(text) : text;
}

/** The value of the attribute `name` (lower case) in a tag's attribute text, entities decoded. */
function attribute(attrs: string, name: string): string | null {
  // Most tags hold none of the wanted attribute: look for its name before any parsing.
  if (!attrs.toLowerCase().includes(name)) return null;
  ATTRIBUTE.lastIndex = 0;
  for (let m = ATTRIBUTE.exec(attrs); m; m = ATTRIBUTE.exec(attrs)) {
    if (m[1]!.toLowerCase() === name) return decode(m[2] ?? m[3] ?? m[4] ?? "");
  }
  return null;
}

/** The addresses of a `srcset`: each candidate's address, before its descriptor. */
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
  const counter = new TextCounter();
  let heading: { level: number; text: string; id: string | null } | null = null;

  const text = (from: number, to: number) => {
    if (from >= to) return;
    counter.add(html, from, to, true);
    if (heading) heading.text += decode(html.slice(from, to));
  };

  const n = html.length;
  let at = 0;
  while (at < n) {
    const lt = html.indexOf("<", at);
    if (lt < 0) {
      text(at, n);
      break;
    }
    text(at, lt);
    let c = html.charCodeAt(lt + 1);
    if (c === 33 /* ! */) {
      // A comment, or a declaration; neither is text.
      const comment = html.startsWith("<!--", lt);
      const end = comment ? html.indexOf("-->", lt + 4) : html.indexOf(">", lt + 2);
      at = end < 0 ? n : end + (comment ? 3 : 1);
      continue;
    }
    const closing = c === 47; /* / */
    const nameStart = closing ? lt + 2 : lt + 1;
    let nameEnd = nameStart;
    c = html.charCodeAt(nameEnd);
    const letter = (c >= 97 && c <= 122) || (c >= 65 && c <= 90);
    const end = letter ? tagEnd(html, nameStart) : -1;
    if (end < 0) {
      // A "<" that starts no tag is text.
      text(lt, lt + 1);
      at = lt + 1;
      continue;
    }
    while (isNameChar(html.charCodeAt(nameEnd))) nameEnd++;
    const name = html.slice(nameStart, nameEnd).toLowerCase();
    at = end;
    if (BREAKS.has(name)) counter.inWord = false;
    if (!closing && RAW_TEXT.has(name)) {
      const close = new RegExp(`</${name}`, "gi");
      close.lastIndex = at;
      at = close.exec(html)?.index ?? n;
      continue;
    }
    const level = name.length === 2 && name[0] === "h" ? "123456".indexOf(name[1]!) + 1 : 0;
    if (level && !closing) {
      heading = { level, text: "", id: attribute(html.slice(nameEnd, end - 1), "id") };
    } else if (level && closing && heading) {
      const title = heading.text.replace(/\s+/g, " ").trim();
      // The slug from the text as it stands, as the view's ids are (see prepare.ts).
      const slug = slugger.slug(heading.text);
      outline.push({ level: heading.level, text: title, id: heading.id || slug });
      heading = null;
    } else if (closing) {
      continue;
    } else if (name === "a") {
      const href = attribute(html.slice(nameEnd, end - 1), "href");
      if (href !== null) links.push(href);
    } else if (name === "img") {
      const src = attribute(html.slice(nameEnd, end - 1), "src");
      if (src !== null) images.push(src);
    } else if (name === "source") {
      const srcset = attribute(html.slice(nameEnd, end - 1), "srcset");
      if (srcset !== null) images.push(...(parseSrcset(srcset) ?? []).map((c) => c.address));
    }
  }
  const counts = { words: counter.words, characters: counter.characters };
  return { kind: "html", html, outline, links, images, counts };
}
