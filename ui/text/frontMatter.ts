// YAML front matter: a first line "---", a block of YAML, a line "---". The
// code-hosting sites show it as a table of its keys and values instead of
// rendering it as Markdown (a rule and a heading); it never reaches the
// Markdown parser. A block whose YAML is no mapping (a heading between two
// rules, say) is Markdown as written; one that is not YAML at all shows as
// its source.
import { withoutBom } from "./byteOrderMark";

/** The first line, and the line that ends the block. */
const OPENING = /^---[ \t]*\r?\n/;
const CLOSING = /^---[ \t]*(?:\r?\n|$)/m;

/** A document's text split into its front matter (null when it has none) and the Markdown after it. */
export interface SplitText {
  readonly yaml: string | null;
  readonly body: string;
}

/** Splits `text` (its byte-order mark left out) at the end of its front matter. */
export function splitFrontMatter(text: string): SplitText {
  const body = withoutBom(text);
  const open = OPENING.exec(body);
  if (!open) return { yaml: null, body };
  const rest = body.slice(open[0].length);
  const close = CLOSING.exec(rest);
  if (!close) return { yaml: null, body };
  return { yaml: rest.slice(0, close.index), body: rest.slice(close.index + close[0].length) };
}

/** The most cells a front-matter table holds; a larger (or self-referring) block shows as source. */
export const FRONT_MATTER_CELLS = 2000;
/** The deepest nesting of tables in one; deeper shows as source. */
export const FRONT_MATTER_DEPTH = 16;

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

class TooLarge extends Error {}

/** Builds the tables of one value, counting its cells against the limits. */
class TableWriter {
  private cells = 0;

  value(v: unknown, depth: number): string {
    if (v === null || v === undefined) return "";
    if (typeof v !== "object") return escapeHtml(String(v));
    if (depth >= FRONT_MATTER_DEPTH) throw new TooLarge();
    if (Array.isArray(v)) {
      const row = v.map((item) => this.cell("td", this.value(item, depth + 1))).join("");
      return `<table><tbody><tr>${row}</tr></tbody></table>`;
    }
    return this.mapping(v as Record<string, unknown>, depth);
  }

  mapping(m: Record<string, unknown>, depth: number): string {
    const entries = Object.entries(m);
    const head = entries.map(([key]) => this.cell("th", escapeHtml(key))).join("");
    const row = entries.map(([, v]) => this.cell("td", this.value(v, depth + 1))).join("");
    return `<table><thead><tr>${head}</tr></thead><tbody><tr>${row}</tr></tbody></table>`;
  }

  private cell(tag: "th" | "td", content: string): string {
    if (++this.cells > FRONT_MATTER_CELLS) throw new TooLarge();
    return `<${tag}>${content}</${tag}>`;
  }
}

function isMapping(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * The HTML that stands for front matter `yaml`, read by `parse` (a YAML
 * reader that throws on what is not YAML): a table with a column per key,
 * nested values as tables of their own; the block as a YAML code block when
 * it is not YAML or too large to show as a table; null when it is YAML but
 * no mapping, and so no front matter.
 */
export function frontMatterHtml(yaml: string, parse: (yaml: string) => unknown): string | null {
  let data: unknown;
  try {
    data = parse(yaml);
  } catch {
    return sourceBlock(yaml);
  }
  if (!isMapping(data)) return null;
  try {
    return new TableWriter().mapping(data, 0) + "\n";
  } catch (err) {
    if (err instanceof TooLarge || err instanceof RangeError) return sourceBlock(yaml);
    throw err;
  }
}

function sourceBlock(yaml: string): string {
  return `<pre><code class="language-yaml">${escapeHtml(yaml)}</code></pre>\n`;
}

/** A document's text ready for the Markdown renderer: the HTML of its front matter, then the rest. */
export interface MarkdownSource {
  /** The front matter's HTML, "" when there is none. */
  readonly head: string;
  /** What the Markdown renderer renders: the whole text when there is no front matter. */
  readonly body: string;
}

/**
 * Splits off `text`'s front matter and makes its HTML; the YAML reader loads
 * only for a text that has a block to read.
 */
export async function markdownSource(text: string): Promise<MarkdownSource> {
  const split = splitFrontMatter(text);
  if (split.yaml === null) return { head: "", body: split.body };
  const { load, FAILSAFE_SCHEMA } = await import("js-yaml");
  // Every value as the text it is written as: "1.10" stays "1.10", "no" stays "no".
  const head = frontMatterHtml(split.yaml, (yaml) => load(yaml, { schema: FAILSAFE_SCHEMA }));
  return head === null ? { head: "", body: withoutBom(text) } : { head, body: split.body };
}
