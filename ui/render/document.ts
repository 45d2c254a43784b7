// The rendered document: what one render of a text gives besides its HTML —
// the outline, the addresses it refers to, its counts and its layout in runs
// of blocks with the text a reader sees — and the same record for text shown
// as it is. The view, the export and everything that reads a document (find,
// outline, status line) start from it.
import GithubSlugger from "github-slugger";
import { decodeHTML } from "entities";
import { ALLOWED_TAGS } from "./allowRules";
import { EXTRA_TAGS } from "./sanitizeExtras";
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
   * the sanitizer judges all of it. With a layout, every chunk's HTML starts
   * outside a run of the renderer's own markup.
   */
  readonly mark?: string;
  /** The document in runs of blocks, for a view that lays out only what is in sight. */
  readonly layout?: DocLayout;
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

/** What a run of blocks holds, for an estimate of its height before it is laid out (see document/article/sizes). */
export interface ChunkSize {
  /** Characters of text in lines that wrap: paragraphs, list items, headings, quotes. */
  readonly prose: number;
  /** Boxes that each begin a line of their own: paragraphs, items, headings, rules, blocks of code. */
  readonly blocks: number;
  /** Lines of preformatted text. */
  readonly lines: number;
  /** Table rows, each about one line high. */
  readonly rows: number;
  readonly headings: number;
  readonly images: number;
}

/**
 * A rendered document as runs of its top-level blocks ("chunks"), so that a
 * view can lay out only the runs in sight: where each run's HTML ends, the
 * text a reader sees in it, and what it holds. Runs end only where no
 * element of the document's own HTML is left open.
 */
export interface DocLayout {
  /** Where each chunk's HTML ends in the document's `html`; the next starts there. */
  readonly ends: readonly number[];
  /**
   * The text of every chunk as the page reads the laid-out chunk (see
   * ArticleHandle.text: a line feed where the text of two blocks meets),
   * chunk after chunk with a line feed between two chunks.
   */
  readonly text: string;
  /** Where each chunk's text ends in `text` (the line feed after it not counted). */
  readonly textEnds: readonly number[];
  readonly sizes: readonly ChunkSize[];
  /** The chunk of each heading of the outline, in order. */
  readonly headingChunks: readonly number[];
  /** Each heading's own id as the HTML writes it, or null (its id is then its slug). */
  readonly ownIds: readonly (string | null)[];
  /** Each heading's text as its slug is made from (as it stands, spaces and all). */
  readonly slugTexts: readonly string[];
  /** Ids of elements and names of anchors as the HTML writes them, each with its chunk. */
  readonly anchors: readonly (readonly [string, number])[];
  /** The HTML leaves an element open at its end (the last chunk runs on to it). */
  readonly unclosed?: boolean;
}

/**
 * Elements whose text a reader sees apart from the text around them: the
 * page's text of a laid-out document puts a line feed where their texts meet.
 */
export const READ_APART = [
  "address", "article", "aside", "blockquote", "caption", "dd", "details", "div", "dl", "dt",
  "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "li", "main",
  "ol", "p", "pre", "section", "summary", "table", "td", "th", "tr", "ul",
] as const; // prettier-ignore

/** About this much HTML per chunk: a few milliseconds to sanitize and lay out. */
export const CHUNK_HTML = 12 * 1024;

/** Elements with no content and no end tag. */
const VOID = new Set([
  "area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param",
  "source", "track", "wbr",
]); // prettier-ignore

/** Elements the sanitizer drops together with all they hold, when it drops them. */
const DROPPED_WITH_CONTENT = new Set([
  "annotation-xml", "audio", "desc", "foreignobject", "head", "math", "mi", "mn", "mo", "ms",
  "mtext", "noframes", "noscript", "svg", "template", "video",
]); // prettier-ignore

/** Start tags that close an open paragraph, as the HTML parser has it. */
const CLOSES_P = new Set([
  "address", "article", "aside", "blockquote", "details", "div", "dl", "fieldset", "figcaption",
  "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "main", "menu",
  "nav", "ol", "p", "pre", "section", "table", "ul",
]); // prettier-ignore

/** Elements that close one of their own kind left open (an item, a cell). */
const CLOSE_OWN_KIND = new Set(["li", "dt", "dd", "tr", "td", "th", "option"]);

/** Boxes that begin a line of their own, for the size estimate. */
const BOXES = new Set([
  "blockquote", "dd", "dt", "figcaption", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "p",
  "pre", "summary", "caption",
]); // prettier-ignore

interface Open {
  readonly name: string;
  /** Its number when the page reads its text apart (READ_APART), else 0. */
  readonly block: number;
}

/** The layout as a scan builds it, chunk by chunk. */
class LayoutBuilder {
  readonly ends: number[] = [];
  readonly textEnds: number[] = [];
  readonly sizes: ChunkSize[] = [];
  readonly headingChunks: number[] = [];
  readonly ownIds: (string | null)[] = [];
  readonly slugTexts: string[] = [];
  readonly anchors: [string, number][] = [];
  readonly parts: string[] = [];
  textLength = 0;
  htmlLength = 0;
  // The chunk under way.
  chunkHtml = 0;
  prose = 0;
  blocks = 0;
  lines = 0;
  rows = 0;
  headings = 0;
  images = 0;
  /** The chunk has text so far, and the block of its last text node, and whether a `br` came right before. */
  hasText = false;
  lastBlock = 0;
  afterBr = false;
  /** A text node is open (nothing but text since it began). */
  inText = false;
  /** The chunk's own block number, standing for the chunk's element. */
  root = 0;

  constructor(readonly allowed: ReadonlySet<string>) {}

  get chunk(): number {
    return this.ends.length;
  }

  endChunk(): void {
    this.ends.push(this.htmlLength);
    this.textEnds.push(this.textLength);
    this.sizes.push({
      prose: this.prose,
      blocks: this.blocks,
      lines: this.lines,
      rows: this.rows,
      headings: this.headings,
      images: this.images,
    });
    this.prose = this.blocks = this.lines = this.rows = this.headings = this.images = 0;
    this.chunkHtml = 0;
    this.hasText = this.afterBr = this.inText = false;
    // Between two chunks the page reads a line feed, as between any two blocks.
    this.parts.push("\n");
    this.textLength += 1;
  }

  result(unclosed: boolean): DocLayout {
    const text = this.parts.join("");
    return {
      ...(unclosed ? { unclosed } : {}),
      ends: this.ends,
      // Without the line feed after the last chunk.
      text: this.ends.length > 0 ? text.slice(0, -1) : text,
      textEnds: this.textEnds,
      sizes: this.sizes,
      headingChunks: this.headingChunks,
      ownIds: this.ownIds,
      slugTexts: this.slugTexts,
      anchors: this.anchors,
    };
  }
}

const SLUG_SPACE = /\s+/g;

/**
 * One pass over rendered HTML, as a browser would tokenize it, without
 * building a tree (the render worker has no DOM): comments and the content
 * of scripts and styles are skipped, entities decoded. Gives the headings
 * with their slugs, the addresses linked and shown, the counts, and with a
 * layout its chunks and their text as the page will read it once sanitized.
 * HTML goes in piece by piece (each whole tags: the renderer's blocks).
 */
class HtmlScan {
  private readonly slugger = new GithubSlugger();
  readonly outline: Heading[] = [];
  readonly links: string[] = [];
  readonly images: string[] = [];
  private readonly counter = new TextCounter();
  private heading: { level: number; text: string; id: string | null } | null = null;
  private readonly open: Open[] = [];
  private nextBlock = 1;
  /** Inside a raw-text element (its content is not markup): the pattern of its end tag. */
  private rawUntil: RegExp | null = null;
  /** Inside an element the sanitizer drops with its content: its name and how deeply nested. */
  private dropped: { readonly name: string; depth: number } | null = null;
  private preDepth = 0;
  /** The preformatted text so far ends with a line feed, which begins no row of its own. */
  private preEndsInLf = false;
  private tableDepth = 0;

  constructor(private readonly layout: LayoutBuilder | null) {
    if (layout) layout.root = this.nextBlock++;
  }

  /** Whether a chunk may end here: nothing of the HTML left open or half read. */
  get balanced(): boolean {
    return this.open.length === 0 && !this.rawUntil && !this.dropped && !this.heading;
  }

  private text(html: string, from: number, to: number): void {
    if (from >= to) return;
    this.counter.add(html, from, to, true);
    if (this.heading) this.heading.text += decode(html.slice(from, to));
    const l = this.layout;
    if (!l || this.dropped) return;
    if (!l.inText) {
      let block = l.root;
      for (let i = this.open.length - 1; i >= 0; i--) {
        if (this.open[i]!.block) {
          block = this.open[i]!.block;
          break;
        }
      }
      if (l.hasText && (block !== l.lastBlock || l.afterBr)) {
        l.parts.push("\n");
        l.textLength += 1;
      }
      l.hasText = true;
      l.lastBlock = block;
      l.afterBr = false;
      l.inText = true;
    }
    const piece = decode(html.slice(from, to));
    l.parts.push(piece);
    l.textLength += piece.length;
    if (this.preDepth > 0) {
      for (let at = piece.indexOf("\n"); at >= 0; at = piece.indexOf("\n", at + 1)) l.lines++;
      if (piece.length > 0) this.preEndsInLf = piece.endsWith("\n");
    } else if (this.tableDepth === 0) {
      l.prose += piece.length;
    }
  }

  /** A tag or comment: no text node goes on across it. */
  private node(br: boolean): void {
    if (!this.layout) return;
    this.layout.inText = false;
    this.layout.afterBr = br;
  }

  private startTag(name: string, attrs: string): void {
    const l = this.layout;
    if (this.dropped) {
      if (name === this.dropped.name && !VOID.has(name)) this.dropped.depth++;
      return;
    }
    this.node(name === "br");
    if (l) {
      if (!l.allowed.has(name)) {
        if (DROPPED_WITH_CONTENT.has(name)) this.dropped = { name, depth: 1 };
        return;
      }
      const top = this.open.at(-1)?.name;
      if (top === "p" && CLOSES_P.has(name)) this.endTag("p");
      else if (top === name && CLOSE_OWN_KIND.has(name)) this.endTag(name);
      const id = attribute(attrs, "id");
      if (id) l.anchors.push([id, l.chunk]);
      if (name === "a") {
        const named = attribute(attrs, "name");
        if (named) l.anchors.push([named, l.chunk]);
      }
      if (BOXES.has(name)) l.blocks++;
      if (name === "tr") l.rows++;
      else if (name === "img") l.images++;
      else if (name === "pre") l.lines++;
    }
    if (VOID.has(name)) return;
    if (l) {
      const apart = (READ_APART as readonly string[]).includes(name);
      this.open.push({ name, block: apart ? this.nextBlock++ : 0 });
      if (name === "pre") this.preDepth++;
      else if (name === "table") this.tableDepth++;
    }
  }

  private endTag(name: string): void {
    if (this.dropped) {
      if (name === this.dropped.name && --this.dropped.depth === 0) this.dropped = null;
      return;
    }
    this.node(false);
    const at = this.open.findLastIndex((o) => o.name === name);
    if (at < 0) return;
    for (const closed of this.open.splice(at)) {
      if (closed.name === "pre") {
        this.preDepth--;
        if (this.preEndsInLf && this.layout) this.layout.lines--;
        this.preEndsInLf = false;
      } else if (closed.name === "table") this.tableDepth--;
    }
  }

  private headingStart(level: number, attrs: string): void {
    this.heading = { level, text: "", id: attribute(attrs, "id") };
  }

  private headingEnd(): void {
    const heading = this.heading!;
    const title = heading.text.replace(SLUG_SPACE, " ").trim();
    // The slug from the text as it stands, as the view's ids are (see prepare.ts).
    const slug = this.slugger.slug(heading.text);
    this.outline.push({ level: heading.level, text: title, id: heading.id || slug });
    if (this.layout) {
      this.layout.headingChunks.push(this.layout.chunk);
      this.layout.ownIds.push(heading.id || null);
      this.layout.slugTexts.push(heading.text);
      this.layout.headings++;
    }
    this.heading = null;
  }

  /** Reads the next piece of HTML. */
  feed(html: string): void {
    if (this.layout) {
      this.layout.htmlLength += html.length;
      this.layout.chunkHtml += html.length;
    }
    const n = html.length;
    let at = 0;
    if (this.rawUntil) {
      this.rawUntil.lastIndex = 0;
      const close = this.rawUntil.exec(html);
      if (!close) return;
      this.rawUntil = null;
      at = close.index;
    }
    while (at < n) {
      const lt = html.indexOf("<", at);
      if (lt < 0) {
        this.text(html, at, n);
        break;
      }
      this.text(html, at, lt);
      let c = html.charCodeAt(lt + 1);
      if (c === 33 /* ! */) {
        // A comment, or a declaration; neither is text.
        const comment = html.startsWith("<!--", lt);
        const end = comment ? html.indexOf("-->", lt + 4) : html.indexOf(">", lt + 2);
        at = end < 0 ? n : end + (comment ? 3 : 1);
        this.node(false);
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
        this.text(html, lt, lt + 1);
        at = lt + 1;
        continue;
      }
      while (isNameChar(html.charCodeAt(nameEnd))) nameEnd++;
      const name = html.slice(nameStart, nameEnd).toLowerCase();
      at = end;
      if (BREAKS.has(name)) this.counter.inWord = false;
      if (!closing && RAW_TEXT.has(name)) {
        this.node(false);
        const close = new RegExp(`</${name}`, "gi");
        close.lastIndex = at;
        const found = close.exec(html);
        if (found) at = found.index;
        else {
          this.rawUntil = new RegExp(`</${name}`, "gi");
          at = n;
        }
        continue;
      }
      const attrs = closing ? "" : html.slice(nameEnd, end - 1);
      if (closing) this.endTag(name);
      else this.startTag(name, attrs);
      if (this.dropped && !(closing && name === this.dropped.name)) continue;
      const level = name.length === 2 && name[0] === "h" ? "123456".indexOf(name[1]!) + 1 : 0;
      if (level && !closing) {
        this.headingStart(level, attrs);
      } else if (level && closing && this.heading) {
        this.headingEnd();
      } else if (closing) {
        continue;
      } else if (name === "a") {
        const href = attribute(attrs, "href");
        if (href !== null) this.links.push(href);
      } else if (name === "img") {
        const src = attribute(attrs, "src");
        if (src !== null) this.images.push(src);
      } else if (name === "source") {
        const srcset = attribute(attrs, "srcset");
        if (srcset !== null) this.images.push(...(parseSrcset(srcset) ?? []).map((c) => c.address));
      }
    }
  }

  /** Adds `html`, a comment of the page's own, to the end of the last chunk ended. */
  extendChunk(html: string): void {
    const l = this.layout;
    if (!l || l.ends.length === 0) return;
    l.htmlLength += html.length;
    l.ends[l.ends.length - 1]! += html.length;
  }

  /** Ends the chunk under way when it is large enough and nothing is left open; answers whether it did. */
  blockDone(target: number): boolean {
    const l = this.layout;
    if (!l || l.chunkHtml < target || !this.balanced) return false;
    l.endChunk();
    return true;
  }

  result(html: string): HtmlDocument {
    const counts = { words: this.counter.words, characters: this.counter.characters };
    const doc: HtmlDocument = {
      kind: "html",
      html,
      outline: this.outline,
      links: this.links,
      images: this.images,
      counts,
    };
    const l = this.layout;
    if (!l) return doc;
    const unclosed = !this.balanced;
    if (l.chunkHtml > 0 || l.ends.length === 0) l.endChunk();
    return { ...doc, layout: l.result(unclosed) };
  }
}

/** Describes rendered HTML: its headings with their slugs, the addresses it links to and shows, and its counts. */
export function describeHtml(html: string): HtmlDocument {
  const scan = new HtmlScan(null);
  scan.feed(html);
  return scan.result(html);
}

/** How `describeBlocks` reads a render's blocks. */
export interface BlockOptions {
  /** The extended renderer's output, whose extras the sanitizer keeps. Default false. */
  readonly extended?: boolean;
  /**
   * The render's trust mark (see text/trustMarks.ts): a chunk that begins
   * inside a run of the renderer's own markup gets the mark at its start, so
   * that each chunk's HTML, taken alone, starts outside such a run.
   */
  readonly mark?: string;
  /** About this much HTML per chunk. Default CHUNK_HTML. */
  readonly chunk?: number;
}

/** How many times `mark` stands in `html`. */
function marksIn(html: string, mark: string): number {
  let count = 0;
  for (let at = html.indexOf(mark); at >= 0; at = html.indexOf(mark, at + mark.length)) count++;
  return count;
}

/**
 * Describes a document rendered as its top-level `blocks`, in order, as
 * `describeHtml` describes their HTML joined, and lays it out in chunks (see
 * DocLayout and BlockOptions).
 */
export function describeBlocks(
  blocks: readonly string[],
  { extended = false, mark, chunk = CHUNK_HTML }: BlockOptions = {},
): HtmlDocument {
  const allowed = new Set([...ALLOWED_TAGS, ...(extended ? EXTRA_TAGS : [])]);
  const scan = new HtmlScan(new LayoutBuilder(allowed));
  const html: string[] = [];
  let trusted = false;
  let chunkStart = true;
  for (const written of blocks) {
    let block = written;
    if (chunkStart && trusted && mark && html.length > 0) {
      // The run goes on across the chunks' edge: it ends with the chunk before
      // and begins again with this one, the whole's runs as they were.
      html[html.length - 1] += mark;
      scan.extendChunk(mark);
      block = mark + written;
    }
    if (mark && marksIn(written, mark) % 2 === 1) trusted = !trusted;
    html.push(block);
    scan.feed(block);
    chunkStart = scan.blockDone(chunk);
  }
  return scan.result(html.join(""));
}
