// The text of laid-out content as the page reads it, node by node, and the
// way back from a place in that text to a node and an offset in it.
import { READ_APART } from "../../render/document";

/** The text of the shown content, and where each of its text nodes starts in it. */
export interface ShownText {
  readonly text: string;
  readonly nodes: readonly Text[];
  readonly starts: readonly number[];
}

const APART = READ_APART.join(", ");

/**
 * The text under `root`, node by node. With `breaks`, a line feed stands
 * between the text of two blocks and after a `br`, where a reader sees the
 * texts apart (so that a search finds no word made of two table cells);
 * `starts` still say where each node's own text begins. The render worker
 * describes a document's text the same way before it is laid out (see
 * render/document.ts).
 */
export function shownText(root: Node, breaks = false): ShownText {
  const nodes: Text[] = [];
  const starts: number[] = [];
  const parts: string[] = [];
  let length = 0;
  const walker = root.ownerDocument!.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let parent: Element | null = null;
  let block: Element | null = null;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const node = n as Text;
    if (breaks && nodes.length > 0) {
      const before: Element | null = block;
      if (node.parentElement !== parent) {
        parent = node.parentElement;
        block = parent?.closest(APART) ?? null;
      }
      if (block !== before || node.previousSibling?.nodeName === "BR") {
        parts.push("\n");
        length += 1;
      }
    } else if (breaks) {
      parent = node.parentElement;
      block = parent?.closest(APART) ?? null;
    }
    starts.push(length);
    nodes.push(node);
    parts.push(node.data);
    length += node.data.length;
  }
  return { text: parts.join(""), nodes, starts };
}

/** Where `offset` of `shown` lies: the node holding it; at a boundary, the earlier node for an end. */
export function position(shown: ShownText, offset: number, end: boolean): [Text, number] {
  let lo = 0;
  let hi = shown.starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    const s = shown.starts[mid]!;
    if (s < offset || (!end && s === offset)) lo = mid;
    else hi = mid - 1;
  }
  const node = shown.nodes[lo]!;
  // A break between blocks belongs to no node: it ends the earlier one.
  return [node, Math.min(Math.max(0, offset - shown.starts[lo]!), node.data.length)];
}

/** The offset in `shown` of the place (`node`, `offset`); null for a node it does not hold. */
export function offsetOf(shown: ShownText, node: Node, offset: number): number | null {
  if (node.nodeType === Node.TEXT_NODE) {
    const i = shown.nodes.indexOf(node as Text);
    return i < 0 ? null : shown.starts[i]! + offset;
  }
  // A place between children: the text of the first node at or after it.
  const after = node.childNodes[offset] ?? null;
  for (let i = 0; i < shown.nodes.length; i++) {
    const text = shown.nodes[i]!;
    if (after === null) {
      if (!node.contains(text)) continue;
      // After every child: past the node's last text.
      let last = i;
      while (last + 1 < shown.nodes.length && node.contains(shown.nodes[last + 1]!)) last++;
      return shown.starts[last]! + shown.nodes[last]!.data.length;
    }
    if (after === text || after.contains(text) || follows(after, text)) return shown.starts[i]!;
  }
  return after === null ? null : shown.text.length;
}

/** Whether `node` comes after `ref` in document order. */
function follows(ref: Node, node: Node): boolean {
  return (ref.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}
