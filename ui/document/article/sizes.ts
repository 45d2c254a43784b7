// How tall a run of a document's blocks will be before it is laid out: an
// estimate from what it holds (see ChunkSize) and the page's own measures of
// its text — the line height, the width of an average character, the space
// between blocks — taken once from a probe laid out where the document is.
import type { ChunkSize } from "../../render/document";

/** What the estimates go by, in pixels. */
export interface Metrics {
  /** The width lines wrap at. */
  readonly width: number;
  /** The height of a line of prose. */
  readonly line: number;
  /** The width of an average character of prose. */
  readonly char: number;
  /** The space a block adds besides its lines (its margins). */
  readonly gap: number;
  /** The height of a line of preformatted text. */
  readonly code: number;
  /** What a heading adds to its lines (a larger face, wider margins). */
  readonly heading: number;
  /** An image's height, unknown until it loads. */
  readonly image: number;
  /** A table row's height. */
  readonly row: number;
}

/** Metrics of a usual reading column, for a page with no layout (tests, a hidden pane). */
export const FALLBACK_METRICS: Metrics = {
  width: 640,
  line: 27,
  char: 8,
  gap: 16,
  code: 22,
  heading: 30,
  image: 200,
  row: 36,
};

/** Prose sample: the letters of running text at about their share. */
const SAMPLE = "the quick brown fox jumps over the lazy dog and reads on, 1234. ".repeat(4);

/** A number of pixels, or `fallback` where the engine answers none. */
function px(value: string, fallback: number): number {
  const n = parseFloat(value);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

/**
 * The metrics of the document laid out in `root` (an article of class
 * "doc"): a paragraph, a heading, a block of code and a table row laid out
 * inside it for a moment. FALLBACK_METRICS where nothing lays out.
 */
export function measureMetrics(root: HTMLElement): Metrics {
  const width = root.clientWidth;
  if (width <= 0) return FALLBACK_METRICS;
  const probe = root.ownerDocument.createElement("div");
  probe.setAttribute("aria-hidden", "true");
  probe.style.cssText = "position:absolute;visibility:hidden;left:0;right:0;contain:layout";
  probe.innerHTML =
    `<p>${SAMPLE}</p><h2>Ag</h2><pre><code>a\nb</code></pre>` +
    "<table><tbody><tr><td>Ag</td></tr></tbody></table>";
  root.append(probe);
  const [p, h2, pre, table] = [...probe.children] as HTMLElement[];
  const text = root.ownerDocument.createRange();
  text.selectNodeContents(p!);
  const rects = [...text.getClientRects()];
  const pStyle = getComputedStyle(p!);
  const line = px(pStyle.lineHeight, px(pStyle.fontSize, 16) * 1.6);
  // The sample's rows: their width is the sample's, less the breaks between rows.
  const sampleWidth = rects.reduce((sum, r) => sum + r.width, 0);
  const char = sampleWidth > 0 ? sampleWidth / SAMPLE.length : FALLBACK_METRICS.char;
  const gap = px(pStyle.marginTop, 0) + px(pStyle.marginBottom, 0) || FALLBACK_METRICS.gap;
  const h2Style = getComputedStyle(h2!);
  const heading =
    h2!.getBoundingClientRect().height +
    px(h2Style.marginTop, 0) +
    px(h2Style.marginBottom, 0) -
    line -
    gap;
  const preStyle = getComputedStyle(pre!);
  const code = px(preStyle.lineHeight, line);
  const row = table!.getBoundingClientRect().height || FALLBACK_METRICS.row;
  probe.remove();
  return {
    width,
    line,
    char,
    gap,
    code,
    heading: Math.max(0, heading),
    image: Math.min(width * 0.5, 300),
    row,
  };
}

/** The estimated height of a chunk holding `size`, laid out by `m`. */
export function chunkHeight(size: ChunkSize, m: Metrics): number {
  // Each box ends in a row it fills only in part: half a row more each, on average.
  const rows = (size.prose * m.char) / m.width + size.blocks * 0.5;
  return (
    rows * m.line +
    size.blocks * m.gap +
    size.lines * m.code +
    size.rows * m.row +
    size.headings * m.heading +
    size.images * m.image
  );
}

/** The characters of a row of preformatted text that wraps at `width` (`char` each). */
export function charsPerRow(width: number, char: number): number {
  return Math.max(1, Math.floor(width / Math.max(1, char)));
}

/**
 * The rows the lines of `text` between `from` and `to` take where a row holds
 * `perRow` characters and long lines wrap: one for each line, more for a
 * line longer than a row.
 */
export function rowsOf(text: string, from: number, to: number, perRow: number): number {
  let rows = 0;
  let start = from;
  while (start < to) {
    const nl = text.indexOf("\n", start);
    const end = nl < 0 || nl >= to ? to : nl;
    rows += Math.max(1, Math.ceil((end - start) / perRow));
    start = end + 1;
  }
  return rows;
}
