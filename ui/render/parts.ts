// A long Markdown text rendered in parts side by side, one worker each: where
// the text can be cut so that every part renders as it would within the
// whole, and the parts' documents put back together as the whole's.
import GithubSlugger from "github-slugger";
import type { Definitions } from "../text/markdownBlocks";
import type { DocLayout, Heading, HtmlDocument } from "./document";

/** Parts are at least this long: below it, another worker costs more than it saves. */
export const PART_MIN = 192 * 1024;

/** The most parts one text is cut into. */
export const MOST_PARTS = 8;

/** How many parts a text of `length` characters renders in, on a machine of `cores`. */
export function partCount(length: number, cores: number): number {
  return Math.max(1, Math.min(MOST_PARTS, cores - 1, Math.floor(length / PART_MIN)));
}

/** An ATX heading at the line's start. */
const HEADING = /^#{1,6}(?:[ \t]|$)/;
/** A code fence's opening or closing line: its indent, then 3 or more '`' or '~'. */
const FENCE = /^( {0,3})(`{3,}|~{3,})(.*)$/;
/**
 * The HTML blocks that a blank line does not end, by their start and the
 * text that ends them (the first five kinds of CommonMark).
 */
const RAW_BLOCKS: readonly (readonly [RegExp, RegExp])[] = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

/**
 * Where to cut `text` into `parts` of about the same length: just before a
 * heading at a line's start after a blank line, where nothing above can run
 * on into what follows (no open fence, raw HTML block or, with `extended`,
 * display formula; a heading ends any paragraph, list or quote). Fewer cuts
 * where there are no such places; none for a text of one part, or one with
 * footnotes under `extended` (their numbers and list span the whole).
 */
export function partCuts(text: string, parts: number, extended = false): number[] {
  if (parts < 2 || (extended && text.includes("[^"))) return [];
  const cuts: number[] = [];
  let next = 1;
  let fence: { readonly char: string; readonly length: number } | null = null;
  let raw: RegExp | null = null;
  let formula = false;
  let blankBefore = false;
  let start = 0;
  while (start < text.length && next < parts) {
    const nl = text.indexOf("\n", start);
    const end = nl < 0 ? text.length : nl;
    const line = text.slice(start, end).replace(/\r$/, "");
    if (fence) {
      const m = FENCE.exec(line);
      if (m && m[2]![0] === fence.char && m[2]!.length >= fence.length && !m[3]!.trim())
        fence = null;
    } else if (raw) {
      if (raw.test(line)) raw = null;
    } else if (formula) {
      if (line.trim() === "$$" || line.trim() === "$") formula = false;
    } else if (blankBefore && start >= (text.length * next) / parts && HEADING.test(line)) {
      cuts.push(start);
      while (next < parts && start >= (text.length * next) / parts) next++;
    } else {
      const m = FENCE.exec(line);
      if (m && !(m[2]![0] === "`" && m[3]!.includes("`"))) {
        // A backtick fence's info string holds no backtick (else it is inline code).
        fence = { char: m[2]![0]!, length: m[2]!.length };
      } else {
        for (const [opens, closes] of RAW_BLOCKS) {
          if (!opens.test(line)) continue;
          if (!closes.test(line)) raw = closes;
          break;
        }
        if (extended && (line.trim() === "$$" || line.trim() === "$")) formula = true;
      }
    }
    blankBefore = !fence && !raw && !formula && line.trim() === "";
    if (nl < 0) break;
    start = nl + 1;
  }
  return cuts;
}

/** `text` cut at `cuts`. */
export function partsOf(text: string, cuts: readonly number[]): string[] {
  const bounds = [0, ...cuts, text.length];
  return cuts.length === 0 ? [text] : bounds.slice(1).map((end, i) => text.slice(bounds[i], end));
}

/**
 * The document of the whole from its parts' documents, in order: their HTML,
 * addresses and layouts one after the other, their counts added up, and the
 * headings' slugs numbered again across the whole ("install", "install-1").
 * Null when a part (not the last) leaves an element of the document's own
 * HTML open: its runs of blocks would end inside it, so the whole must render
 * at once instead.
 */
export function mergeParts(docs: readonly HtmlDocument[]): HtmlDocument | null {
  if (docs.length === 1) return docs[0]!;
  if (docs.some((d, i) => !d.layout || (d.layout.unclosed && i < docs.length - 1))) return null;
  const slugger = new GithubSlugger();
  const outline: Heading[] = [];
  const ends: number[] = [];
  const textEnds: number[] = [];
  const headingChunks: number[] = [];
  const anchors: (readonly [string, number])[] = [];
  const mark = docs[0]!.mark;
  // A part that ends inside a run of the renderer's own markup (an odd number
  // of marks) ends the run, so the next part's runs are the whole's as they
  // were; its last chunk takes the mark.
  const htmls = docs.map((d, i) =>
    mark && i < docs.length - 1 && d.html.split(mark).length % 2 === 0 ? d.html + mark : d.html,
  );
  let html = 0;
  let text = 0;
  let chunks = 0;
  for (const [k, doc] of docs.entries()) {
    const layout = doc.layout!;
    const grown = htmls[k]!.length - doc.html.length;
    doc.outline.forEach((heading, i) => {
      // Every heading counts for the numbering, one with an id of its own too.
      const slug = slugger.slug(layout.slugTexts[i] ?? heading.text);
      outline.push({ ...heading, id: layout.ownIds[i] || slug });
    });
    layout.ends.forEach((end, i) =>
      ends.push(html + end + (i === layout.ends.length - 1 ? grown : 0)),
    );
    for (const end of layout.textEnds) textEnds.push(text + end);
    for (const chunk of layout.headingChunks) headingChunks.push(chunks + chunk);
    for (const [name, chunk] of layout.anchors) anchors.push([name, chunks + chunk]);
    html += htmls[k]!.length;
    // A line feed between the last chunk of a part and the first of the next.
    text += layout.text.length + 1;
    chunks += layout.ends.length;
  }
  const layout: DocLayout = {
    ends,
    text: docs.map((d) => d.layout!.text).join("\n"),
    textEnds,
    sizes: docs.flatMap((d) => d.layout!.sizes),
    headingChunks,
    ownIds: docs.flatMap((d) => d.layout!.ownIds),
    slugTexts: docs.flatMap((d) => d.layout!.slugTexts),
    anchors,
  };
  const sum = (key: "words" | "characters") => docs.reduce((n, d) => n + d.counts[key], 0);
  const first = docs[0]!;
  return {
    kind: "html",
    html: htmls.join(""),
    outline,
    links: docs.flatMap((d) => d.links),
    images: docs.flatMap((d) => d.images),
    counts: { words: sum("words"), characters: sum("characters") },
    ...(first.extended ? { extended: true } : {}),
    ...(mark ? { mark } : {}),
    layout,
  };
}

/**
 * Merges the reference definitions of the parts of one text, in the text's
 * order: the first definition of a label wins, as it would in the whole.
 */
export function mergeDefinitions(parts: readonly Definitions[]): Definitions {
  const merged: Definitions = {};
  for (const part of parts) {
    for (const [label, link] of Object.entries(part)) if (!(label in merged)) merged[label] = link;
  }
  return merged;
}
