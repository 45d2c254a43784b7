// How much layout one node of a document costs the page, and how a node goes
// in: whole, as its children a batch at a time, as text a block at a time, or
// (when no part of it could be laid out within a slice of work) as plain text.
// Costs are estimates in units of about one character of text.

/** What an element adds to the cost of its text: a table cell lays out like some forty characters. */
export const ELEMENT_COST = 32;

/** A node that costs more goes in by parts where it can (its children, its lines). */
export const PIECE_COST = 32 * 1024;

/**
 * A node that cannot go in by parts (a paragraph, a heading, a table row) and
 * costs more than this would hold the page for a good part of a second: it is
 * shown as plain text instead.
 */
export const LEAF_COST = 128 * 1024;

/**
 * A table with more cells is shown as plain text: every batch of rows lays the
 * rows already in out again, so a table this large would take a second per
 * batch on its own.
 */
export const TABLE_CELLS = 50_000;

/**
 * An article with more preformatted blocks wraps their lines instead of
 * scrolling them: every block that scrolls is a scroll container of its own,
 * and each layout of the article then visits them all, which with thousands
 * of them holds the page for seconds after any change to one of them.
 */
export const SCROLLING_BLOCKS = 1000;

/** Whether an article of `html` is to wrap the lines of its preformatted blocks (see SCROLLING_BLOCKS). */
export function wrapsBlocks(html: string, most = SCROLLING_BLOCKS): boolean {
  let blocks = 0;
  for (let at = html.indexOf("<pre"); at >= 0; at = html.indexOf("<pre", at + 4)) {
    if (++blocks > most) return true;
  }
  return false;
}

export interface Budget {
  readonly pieceCost: number;
  readonly leafCost: number;
  readonly tableCells: number;
}

export const BUDGET: Budget = {
  pieceCost: PIECE_COST,
  leafCost: LEAF_COST,
  tableCells: TABLE_CELLS,
};

/**
 * Elements that go in whole because their content is laid out as one: text
 * and inline elements (a paragraph, a heading, a preformatted block), a table
 * row, whose cells are laid out together. Any other element too large goes in
 * as a shallow copy that takes its children a batch at a time: a list, a
 * quote, a table (its rows), a list item (its text, then its nested list), or
 * an element the sanitizer drops while keeping its content.
 */
const WHOLE = new Set([
  "a", "abbr", "b", "bdi", "bdo", "br", "caption", "cite", "code", "del", "dfn", "dt", "em",
  "h1", "h2", "h3", "h4", "h5", "h6", "i", "img", "input", "ins", "kbd", "mark", "p", "pre", "q",
  "rp", "rt", "ruby", "s", "samp", "small", "span", "strike", "strong", "sub", "summary", "sup",
  "td", "th", "time", "tr", "tt", "u", "var", "wbr",
]); // prettier-ignore

/** The cost of `node` and what is under it, counted no further than just past `limit`. */
export function costOf(node: Node, limit = Infinity): number {
  if (node.nodeType === Node.TEXT_NODE) return (node as Text).length;
  if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE)
    return 0;
  let cost = node.nodeType === Node.ELEMENT_NODE ? ELEMENT_COST : 0;
  const walker = node.ownerDocument!.createTreeWalker(
    node,
    NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT,
  );
  for (let n = walker.nextNode(); n && cost <= limit; n = walker.nextNode()) {
    cost += n.nodeType === Node.TEXT_NODE ? (n as Text).length : ELEMENT_COST;
  }
  return cost;
}

/**
 * The text of a preformatted block that holds nothing but text, directly or
 * in one `code` element: the element that holds it, or null.
 */
export function textHolder(node: Node): HTMLElement | null {
  if (!(node instanceof Element) || node.localName !== "pre") return null;
  const only = node.childNodes.length === 1 ? node.firstChild : null;
  const holder =
    only instanceof Element && only.localName === "code" && only.attributes.length <= 1
      ? only
      : node;
  for (const child of holder.childNodes) if (child.nodeType !== Node.TEXT_NODE) return null;
  return holder as HTMLElement;
}

export type Plan =
  /** Moves in as it is. */
  | { readonly type: "whole"; readonly cost: number }
  /** A shallow copy goes in and takes the children a batch at a time. */
  | { readonly type: "children" }
  /** Shown as its text, as plain text (see plainText). */
  | { readonly type: "plain" };

/**
 * Whether a table's rows can go in a batch at a time: not too many cells in
 * all, and no row (which goes in whole) too large.
 */
function tableFits(table: Element, budget: Budget): boolean {
  let cells = 0;
  for (const row of table.querySelectorAll("tr")) {
    cells += row.childElementCount;
    if (cells > budget.tableCells || costOf(row, budget.leafCost) > budget.leafCost) return false;
  }
  return true;
}

/** How `node` goes in under `budget` (long preformatted text is the caller's to spot first). */
export function planOf(node: Node, budget: Budget = BUDGET): Plan {
  const cost = costOf(node, budget.pieceCost);
  if (cost <= budget.pieceCost) return { type: "whole", cost };
  if (node instanceof Element && !WHOLE.has(node.localName)) {
    if (node.localName !== "table" || tableFits(node, budget)) return { type: "children" };
    return { type: "plain" };
  }
  // Past the piece cost, a node that cannot be split still goes in whole below the leaf cost.
  const whole = costOf(node, budget.leafCost);
  return whole <= budget.leafCost ? { type: "whole", cost: whole } : { type: "plain" };
}

/**
 * Elements whose text the sanitizer drops with them: plain text never shows
 * it either. (A template's content is not among its children at all.)
 */
const NO_TEXT = new Set([
  "audio", "iframe", "math", "noembed", "noframes", "noscript", "plaintext", "script", "style",
  "svg", "title", "video", "xmp",
]); // prettier-ignore

/** The text of `node` as plain text shows it: all of it but what NO_TEXT holds. */
function textOf(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return (node as Text).data;
  const parts: string[] = [];
  const walker = node.ownerDocument!.createTreeWalker(
    node,
    NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT,
    (n) =>
      n instanceof Element && NO_TEXT.has(n.localName)
        ? NodeFilter.FILTER_REJECT
        : NodeFilter.FILTER_ACCEPT,
  );
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) parts.push((n as Text).data);
  }
  return parts.join("");
}

/**
 * What a node too large to lay out shows instead: its text, and for a table
 * one line per row with the cells between bars, as the table's source reads.
 * Nothing of it is markup any more, so it needs no sanitizing.
 */
export function plainText(node: Node): string {
  if (node instanceof Element && NO_TEXT.has(node.localName)) return "";
  if (!(node instanceof Element) || node.localName !== "table") return textOf(node);
  const lines: string[] = [];
  for (const row of node.querySelectorAll("tr")) {
    const cells = [...row.children].map((cell) => textOf(cell).replace(/\s+/g, " ").trim());
    lines.push(`| ${cells.join(" | ")} |\n`);
  }
  return lines.join("");
}
