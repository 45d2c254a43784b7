// The preview's document, rendered a top-level block at a time: after a
// change only the blocks around it are lexed again, and only those whose
// source changed are rendered and handed out, each with the line it starts
// on. The blocks tile the text exactly as the lexer's tokens do, so the
// preview's HTML is, block after block, the HTML a render of the whole text
// gives. Runs in the preview's worker.
import { type ChangeSet, Text } from "@codemirror/state";
import type { Token, TokensList } from "marked";

/** Link reference definitions by label, as the lexer collects them. */
export type Links = TokensList["links"];

/** What renders blocks: the lexer and parser of one renderer configuration. */
export interface BlockRenderer {
  /**
   * The top-level tokens of `src`, a run of whole blocks, lexed with the
   * definitions of `links` already known (as the blocks before and after
   * define them); definitions in `src` are tokens of their own.
   */
  lex(src: string, links: Links): Token[];
  /** One top-level token's HTML. */
  render(token: Token): string;
}

/**
 * A document's front matter, which is no Markdown: how much of the text it
 * takes from its start, and its HTML. Null for a text without any.
 */
export type FrontMatter = (
  text: string,
) => { readonly length: number; readonly html: string } | null;

/** One block on its way to the page: the line it starts on (from 1) and its HTML. */
export interface BlockHtml {
  readonly line: number;
  readonly html: string;
}

/**
 * What changed in the preview: `remove` blocks from index `from` give way to
 * `blocks`; the blocks after them start `shift` lines later than they did.
 */
export interface PreviewUpdate {
  readonly from: number;
  readonly remove: number;
  readonly blocks: readonly BlockHtml[];
  readonly shift: number;
}

/** A definition inside a block: its label, address and title, as one string to compare. */
type Definition = string;

interface Block {
  from: number;
  to: number;
  /** Blank lines, which render as nothing and end no construct. */
  readonly space: boolean;
  /** The link reference definitions the block holds, anywhere inside it. */
  readonly defs: readonly Definition[];
}

/** The definitions inside `token`, down to any depth (a quote or a list may hold some). */
function definitionsIn(token: Token, into: Definition[]): void {
  if (token.type === "def") {
    into.push(JSON.stringify([token.tag, token.href, token.title]));
    return;
  }
  const children = (token as { tokens?: Token[] }).tokens;
  if (children) for (const child of children) definitionsIn(child, into);
  const items = (token as { items?: Token[] }).items;
  if (items) for (const item of items) definitionsIn(item, into);
}

/** The lexer's tokens of a range, placed: each from its start in the document. */
interface Lexed {
  readonly tokens: readonly Token[];
  readonly starts: readonly number[];
}

export class PreviewDocument {
  private doc: Text = Text.empty;
  private blocks: Block[] = [];

  /** How much of the text the front matter takes: the first block, when it is not 0. */
  private head = 0;

  constructor(
    private readonly renderer: BlockRenderer,
    private readonly frontMatter: FrontMatter = () => null,
  ) {}

  /** The number of blocks. */
  get size(): number {
    return this.blocks.length;
  }

  /** The text after `changes`, which are not taken in. */
  text(changes: ChangeSet): string {
    return changes.apply(this.doc).toString();
  }

  /** The first `n` characters of the text after `changes`, which are not taken in. */
  start(changes: ChangeSet, n: number): string {
    return changes.apply(this.doc).sliceString(0, n);
  }

  /** Renders `text` whole: every block is new. */
  open(text: string | Text): PreviewUpdate {
    const remove = this.blocks.length;
    this.doc = typeof text === "string" ? Text.of(text.split("\n")) : text;
    const front = this.frontMatter(this.doc.toString());
    this.head = front?.length ?? 0;
    const lexed = this.lex(this.doc, this.head, this.doc.length, Object.create(null) as Links);
    if (!lexed) throw new Error("the lexer's tokens do not cover the text");
    const { blocks, html } = this.made(this.doc, lexed, this.doc.length);
    if (front) {
      blocks.unshift({ from: 0, to: this.head, space: false, defs: [] });
      html.unshift({ line: 1, html: front.html });
    }
    this.blocks = blocks;
    return { from: 0, remove, blocks: html, shift: 0 };
  }

  /**
   * Takes in `changes` (from the text as it stands to the new text): the
   * blocks around them are lexed again, from the last block before them that
   * is no blank line, further on until a block comes out as it was (so a
   * fence opened or closed takes in all it changes), and the changed ones
   * rendered. A change to the document's link definitions renders it whole.
   */
  edit(changes: ChangeSet): PreviewUpdate {
    const old = this.doc;
    const next = changes.apply(old);
    let minA = Infinity;
    let maxA = -1;
    changes.iterChangedRanges((fromA, toA) => {
      minA = Math.min(minA, fromA);
      maxA = Math.max(maxA, toA);
    });
    const n = this.blocks.length;
    if (maxA < 0) {
      this.doc = next;
      return { from: 0, remove: 0, blocks: [], shift: 0 };
    }
    if (n === 0) return this.open(next);
    // A change to the front matter, or at the start of a text that may now have some.
    const first = this.head > 0 ? 1 : 0;
    if (minA <= this.head) return this.open(next);
    if (this.head === 0 && next.sliceString(0, 3) === "---" && this.frontMatter(next.toString()))
      return this.open(next);

    let lo = this.blockAt(minA) - 1;
    while (lo > first && this.blocks[lo]!.space) lo--;
    lo = Math.max(lo, first);
    let hi = this.blockAt(maxA) + 1;
    while (hi < n - 1 && this.blocks[hi]!.space) hi++;
    hi = Math.min(hi, n - 1);

    const endOf = (k: number) =>
      k === n - 1 ? next.length : changes.mapPos(this.blocks[k]!.to, 1);
    let lexed: Lexed | null;
    for (;;) {
      const fromB = changes.mapPos(this.blocks[lo]!.from, -1);
      lexed = this.lex(next, fromB, endOf(hi), this.linksOutside(lo, hi));
      if (!lexed) return this.open(next);
      if (hi === n - 1 || this.resyncs(lexed, hi, changes)) break;
      hi = Math.min(n - 1, hi + Math.max(1, hi - lo));
    }

    // The blocks at either end of the range that came out as they were stay as they are.
    let head = 0;
    while (
      head <= hi - lo &&
      head < lexed.tokens.length &&
      this.same(lexed, head, lo + head, changes)
    )
      head++;
    let tail = 0;
    while (
      tail < hi - lo + 1 - head &&
      tail < lexed.tokens.length - head &&
      this.same(lexed, lexed.tokens.length - 1 - tail, hi - tail, changes)
    )
      tail++;
    const made = this.made(next, lexed, endOf(hi), head, lexed.tokens.length - tail);
    const defsOf = (tokens: readonly Token[]) =>
      tokens.flatMap((t) => {
        const defs: Definition[] = [];
        definitionsIn(t, defs);
        return defs;
      });
    const before = this.blocks.slice(lo, hi + 1).flatMap((b) => b.defs);
    if (before.join("\n") !== defsOf(lexed.tokens).join("\n")) return this.open(next);
    this.doc = next;
    const delta = next.length - old.length;
    for (let k = lo; k < lo + head; k++) {
      this.blocks[k]!.from = changes.mapPos(this.blocks[k]!.from, -1);
      this.blocks[k]!.to = changes.mapPos(this.blocks[k]!.to, -1);
    }
    for (let k = hi + 1 - tail; k < n; k++) {
      this.blocks[k]!.from += delta;
      this.blocks[k]!.to += delta;
    }
    const from = lo + head;
    const remove = hi - lo + 1 - head - tail;
    this.blocks.splice(from, remove, ...made.blocks);
    return { from, remove, blocks: made.html, shift: next.lines - old.lines };
  }

  /** Whether token `t` of `lexed` is block `k` as it was: the same text, where it was. */
  private same(lexed: Lexed, t: number, k: number, changes: ChangeSet): boolean {
    const block = this.blocks[k]!;
    const text = this.doc.sliceString(block.from, block.to);
    return (
      lexed.tokens[t]!.raw === text &&
      lexed.starts[t] === changes.mapPos(block.from, -1) &&
      // A change inside an old block that leaves its text as it was is still a change there.
      changes.touchesRange(block.from, block.to) === false
    );
  }

  /** The index of the block holding `pos` (the last one at the end of the text). */
  private blockAt(pos: number): number {
    let lo = 0;
    let hi = this.blocks.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.blocks[mid]!.from <= pos) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  /** The definitions of the blocks before `lo` and after `hi`, the first of a label winning. */
  private linksOutside(lo: number, hi: number): Links {
    const links = Object.create(null) as Links;
    this.blocks.forEach((block, k) => {
      if (k >= lo && k <= hi) return;
      for (const def of block.defs) {
        const [tag, href, title] = JSON.parse(def) as [string, string, string];
        links[tag] ??= { href, title };
      }
    });
    return links;
  }

  /**
   * Lexes [from, to) of `doc`; null when the tokens do not cover exactly
   * that much of it (which a whole render then settles).
   */
  private lex(doc: Text, from: number, to: number, links: Links): Lexed | null {
    const tokens = this.renderer.lex(doc.sliceString(from, to), links);
    const starts: number[] = [];
    let at = from;
    for (const token of tokens) {
      starts.push(at);
      at += token.raw.length;
    }
    return at === to ? { tokens, starts } : null;
  }

  /**
   * Whether the last token of `lexed` is block `hi` as it was: the lexer is
   * back in step with the old blocks, and everything after them stands.
   */
  private resyncs(lexed: Lexed, hi: number, changes: ChangeSet): boolean {
    const block = this.blocks[hi]!;
    const last = lexed.tokens.length - 1;
    return (
      last > 0 &&
      lexed.starts[last] === changes.mapPos(block.from, 1) &&
      lexed.tokens[last]!.raw === this.doc.sliceString(block.from, block.to)
    );
  }

  /**
   * Blocks of the tokens `first` to `last` (exclusive; all by default) lexed
   * from `doc`, which end at `end`, and the HTML of each.
   */
  private made(
    doc: Text,
    lexed: Lexed,
    end: number,
    first = 0,
    last = lexed.tokens.length,
  ): { blocks: Block[]; html: BlockHtml[] } {
    const blocks: Block[] = [];
    const html: BlockHtml[] = [];
    lexed.tokens.slice(first, last).forEach((token, i) => {
      const k = first + i;
      const from = lexed.starts[k]!;
      const to = k + 1 < lexed.tokens.length ? lexed.starts[k + 1]! : end;
      const defs: Definition[] = [];
      definitionsIn(token, defs);
      blocks.push({ from, to, space: token.type === "space", defs });
      html.push({ line: doc.lineAt(from).number, html: this.renderer.render(token) });
    });
    return { blocks, html };
  }
}
