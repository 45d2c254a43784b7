// A Markdown text rendered block by block: marked's lexer and parser driven
// as its `parse` drives them, but in two steps — the blocks first, which
// finds the reference definitions, then their inline content — and each
// top-level block rendered on its own. Joined, the blocks are exactly what
// `parse` gives; apart, a view can lay out a document in runs of them, and
// parts of one text can render side by side with the definitions of all.
import {
  Lexer,
  Parser,
  type Marked,
  type MarkedOptions,
  type Token,
  type TokensList,
} from "marked";

/** Reference definitions by label, as marked's lexer collects them. */
export type Definitions = TokensList["links"];

/**
 * One text lexed as far as its blocks. `definitions` are those it holds
 * (the first of a label wins, as in marked); `render` lexes the rest with
 * the definitions given (a whole document's) and renders each top-level block.
 */
export class BlockRun {
  private readonly options: MarkedOptions;
  private readonly lexer: Lexer;
  private readonly tokens: TokensList;

  /**
   * Throws what marked throws for `src` (it fails loudly unless `instance` is
   * silent). `restore` makes each block's HTML what the text it came from
   * holds (see protectSpaceLines).
   */
  constructor(
    private readonly instance: Marked,
    src: string,
    readonly restore: (html: string) => string = (html) => html,
  ) {
    const options: MarkedOptions = { ...instance.defaults };
    let text = src;
    if (options.hooks) {
      // As marked's parse sets them up: the hooks see the options of this run.
      options.hooks = Object.assign(Object.create(Object.getPrototypeOf(options.hooks)), {
        ...options.hooks,
      }) as NonNullable<MarkedOptions["hooks"]>;
      options.hooks.options = options;
      options.hooks.block = true;
      text = options.hooks.preprocess(text) as string;
    }
    this.options = options;
    this.lexer = new Lexer(options);
    this.tokens = this.lexer.tokens;
    this.lexer.blockTokens(text.replace(/\r\n|\r/g, "\n"), this.tokens);
  }

  get definitions(): Definitions {
    return this.tokens.links;
  }

  /**
   * The HTML of each top-level block, in order; `definitions` in place of
   * the text's own. `beforeBlock` hears each block's index before it renders;
   * `prefix` says what to write before each block (see trustRuns).
   */
  render(
    definitions?: Definitions,
    beforeBlock?: (index: number) => void,
    prefix?: (token: Token, html: string) => string,
  ): string[] {
    if (definitions) {
      const links = this.tokens.links;
      for (const label of Object.keys(links)) delete links[label];
      Object.assign(links, definitions);
    }
    const lexer = this.lexer;
    for (const next of lexer.inlineQueue) {
      lexer.state.inRawBlock = false;
      lexer.inlineTokens(next.src, next.tokens);
    }
    lexer.inlineQueue = [];
    const hooks = this.options.hooks;
    const tokens = hooks ? (hooks.processAllTokens(this.tokens) as TokensList) : this.tokens;
    if (this.options.walkTokens) this.instance.walkTokens(tokens, this.options.walkTokens);
    const parser = new Parser(this.options);
    const blocks: string[] = [];
    for (const token of tokens) {
      beforeBlock?.(blocks.length);
      const html = parser.parse([token]);
      const out = this.restore(hooks ? (hooks.postprocess(html) as string) : html);
      blocks.push((prefix?.(token, out) ?? "") + out);
    }
    return blocks;
  }
}
