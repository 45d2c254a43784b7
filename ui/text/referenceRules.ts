// Where marked parts from cmark-gfm, the renderer the code-hosting sites use,
// in ways a reader of real documents sees, the configured renderer follows
// cmark-gfm: e-mail autolinks end in a letter ("name@1.2.3" is a version),
// no web address becomes a link inside square brackets, link text nests
// brackets deeper, a no-break space is no blank-line or indentation
// whitespace, raw HTML blocks keep the line break after them, a loose task
// item's checkbox stands before its paragraph, and a footnote written in a
// list item holds paragraphs as any other does.
//
// This module imports nothing but marked, so that a test can load it beside an
// untouched marked to compare the UI's speed-ups against.
import {
  Lexer,
  Tokenizer,
  type MarkedExtension,
  type MarkedOptions,
  type Token,
  type Tokens,
  type TokensList,
} from "marked";

/** A balanced pair of brackets holding at most `depth` more levels, as a pattern's source. */
function nestedBrackets(depth: number): string {
  let inner = String.raw`\[(?:\\[\s\S]|[^\[\]\\])*\]`;
  for (let level = 0; level < depth; level++) {
    inner = String.raw`\[(?:${inner}|\\[\s\S]|[^\[\]\\])*\]`;
  }
  return inner;
}

/** The bracket pairs marked lets link text hold: two levels. */
const MARKED_BRACKETS = nestedBrackets(1);

/**
 * The bracket pairs link text may hold in a run of text marked read with
 * brackets nested deeper than its own rule takes: eight levels, where
 * cmark-gfm takes any number (no real document nests deeper). Such a run is
 * read again with a rule of its own; the deeper pattern in marked's rule
 * costs JavaScriptCore a quarter more time on every document.
 */
const DEEP_BRACKETS = nestedBrackets(7);

/** The inline link rule with `DEEP_BRACKETS`, made from marked's own (see applyReferenceRules). */
let deepLink: { exec(src: string): RegExpExecArray | null } | null = null;

/** A run that may hold such link text: four "[" with no "]" between them. */
const DEEP_OPENING = /\[[^\]]*\[[^\]]*\[[^\]]*\[/;

/**
 * A link reference definition's address as marked reads it: no "\s", which
 * holds the no-break space; cmark-gfm ends an address only at ASCII spaces
 * and controls, so "[x]:\u00a0https://…" still defines [x] and the
 * definitions after it are still read.
 */
const MARKED_DEF_ADDRESS = String.raw`[^<\s][^\s]*`;
const DEF_ADDRESS = String.raw`[^<\x00-\x20][^\x00-\x20]*`;

/**
 * The domain of a bare e-mail address in marked's autolink rule, and as
 * cmark-gfm reads it: ending in a letter, so "name@1.2.3" (a version) and
 * "a@b.c1" are no addresses.
 */
const MARKED_EMAIL_DOMAIN = String.raw`(@)[a-zA-Z0-9-_]+(?:\.[a-zA-Z0-9-_]*[a-zA-Z0-9])+(?![\w-])`;
const EMAIL_DOMAIN = String.raw`(@)[a-zA-Z0-9-_]+(?:\.[a-zA-Z0-9-_]*[a-zA-Z0-9])*\.[a-zA-Z0-9-_]*[a-zA-Z](?![\w-])`;

function replaceIn(
  table: Record<string, unknown>,
  from: string,
  to: string,
  keys: readonly string[],
): void {
  for (const value of Object.values(table)) {
    if (typeof value !== "object" || value === null) continue;
    const rules = value as Record<string, unknown>;
    for (const key of keys) {
      const rule = rules[key];
      if (rule instanceof RegExp && rule.source.includes(from)) {
        rules[key] = new RegExp(rule.source.split(from).join(to), rule.flags);
      }
    }
  }
}

/**
 * Changes marked's shared rule tables (`Lexer.rules`) where the rules
 * themselves part from cmark-gfm (link reference definitions, e-mail
 * autolinks), and makes the deeper link rule from marked's own. Call once,
 * before any other change to the tables.
 */
export function applyReferenceRules(rules: Record<string, Record<string, unknown>>): void {
  const link = (rules["inline"]!["gfm"] as Record<string, unknown>)["link"] as RegExp;
  // Sticky, so that it is tried where the text starts and nowhere further on.
  const deep = new RegExp(link.source.split(MARKED_BRACKETS).join(DEEP_BRACKETS), "y");
  deepLink = {
    exec(src) {
      deep.lastIndex = 0;
      return deep.exec(src);
    },
  };
  replaceIn(rules["block"]!, MARKED_DEF_ADDRESS, DEF_ADDRESS, ["def"]);
  replaceIn(rules["inline"]!, MARKED_EMAIL_DOMAIN, EMAIL_DOMAIN, ["url"]);
}

function isEmailLink(token: Tokens.Link): boolean {
  return token.href === "mailto:" + token.text;
}

/** Whether `token` is a link of a bare address in the text (not one written with brackets or "<>"). */
function isAddressLink(token: Token): token is Tokens.Link {
  if (token.type !== "link") return false;
  const first = token.raw.charCodeAt(0);
  return first !== 91 /* [ */ && first !== 60 /* < */ && first !== 33; /* ! */
}

/** Whether an inline run (through its emphasis) holds a web address link. */
function holdsAddressLink(tokens: Token[]): boolean {
  for (const token of tokens) {
    if (isAddressLink(token) && !isEmailLink(token)) return true;
    if (
      (token.type === "em" || token.type === "strong" || token.type === "del") &&
      "tokens" in token &&
      token.tokens &&
      holdsAddressLink(token.tokens)
    )
      return true;
  }
  return false;
}

/**
 * Unlinks the web addresses of an inline run that stand inside an open "["
 * (cmark-gfm makes no such autolink, whether or not the brackets become a
 * link); `depth` carries the open brackets through nested emphasis.
 */
function unlinkInBrackets(tokens: Token[], depth: { open: number }): void {
  const count = (text: string) => {
    if (!text.includes("[") && !text.includes("]")) return;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c === 91 /* [ */) depth.open++;
      else if (c === 93 /* ] */ && depth.open > 0) depth.open--;
    }
  };
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i]!;
    if (token.type === "text" && !("tokens" in token && token.tokens)) {
      count(token.raw);
    } else if (isAddressLink(token) && !isEmailLink(token)) {
      if (depth.open === 0) continue;
      // The address was read on past the bracket that closes: that is text again too.
      tokens[i] = { type: "text", raw: token.raw, text: token.raw };
      count(token.raw);
    } else if (
      (token.type === "em" || token.type === "strong" || token.type === "del") &&
      "tokens" in token &&
      token.tokens
    ) {
      unlinkInBrackets(token.tokens, depth);
    }
  }
}

/** A loose task item's checkbox, out of its first paragraph and before it, as cmark-gfm puts it. */
function checkboxBeforeParagraph(item: Tokens.ListItem): void {
  const first = item.tokens[0];
  if (first?.type !== "paragraph") return;
  const paragraph = first as Tokens.Paragraph;
  const box = paragraph.tokens[0];
  if (box?.type !== "checkbox") return;
  paragraph.tokens.shift();
  paragraph.raw = paragraph.raw.slice(box.raw.length);
  paragraph.text = paragraph.text.slice(box.raw.length);
  if (paragraph.tokens.length === 0) item.tokens.shift();
  item.tokens.unshift(box);
}

/** A footnote written in a list item: its lines are paragraphs, as the list's tight text is not. */
function footnoteParagraphs(footnote: { content?: Token[] }): void {
  for (const token of footnote.content ?? []) {
    if (token.type === "text" && "tokens" in token && token.tokens) {
      Object.assign(token, { type: "paragraph" });
    }
  }
}

/** Unlinks the addresses in brackets of an inline run, when it holds any. */
function inlineRun(raw: string, tokens: Token[] | undefined): void {
  if (
    tokens &&
    raw.includes("[") &&
    (raw.includes("://") || raw.includes("www.")) &&
    holdsAddressLink(tokens)
  ) {
    unlinkInBrackets(tokens, { open: 0 });
  }
}

/** Reads a run of inline text again with the deeper link rule. */
type Relex = (text: string) => Token[];

/** Applies the block rules to `tokens` and every block inside them. */
function visitBlocks(tokens: Token[], relex: Relex): void {
  for (const token of tokens) {
    switch (token.type) {
      case "paragraph":
      case "heading":
      case "text":
        if ("tokens" in token && token.tokens && DEEP_OPENING.test(token.text)) {
          token.tokens = relex(token.text);
        }
        inlineRun(token.raw, "tokens" in token ? token.tokens : undefined);
        break;
      case "table":
        for (const cell of [...token.header, ...token.rows.flat()])
          inlineRun(cell.text, cell.tokens);
        break;
      case "list":
        for (const item of token.items as Tokens.ListItem[]) {
          if (token.loose) checkboxBeforeParagraph(item);
          visitBlocks(item.tokens, relex);
        }
        break;
      case "footnote":
        footnoteParagraphs(token as { content?: Token[] });
        visitBlocks((token as { content?: Token[] }).content ?? [], relex);
        break;
      default:
        // Quotes and alerts hold blocks; the footnotes' section holds the notes found in place.
        if (token.type !== "footnotes" && "tokens" in token && token.tokens)
          visitBlocks(token.tokens, relex);
    }
  }
}

/**
 * An inline reader as the document's own, but with the deeper link rule: its
 * options, its link references and its extensions' state (the footnotes
 * read so far) are the document's.
 */
function deepReader(options: MarkedOptions, document: Token[]): Relex {
  let lexer: Lexer | null = null;
  return (text) => {
    if (!lexer) {
      const tokenizer = new Tokenizer();
      lexer = new Lexer({ ...options, tokenizer });
      lexer.tokens = document as TokensList;
      // Set once the lexer has given the tokenizer the document's tables.
      const rules = tokenizer.rules as unknown as { inline: Record<string, unknown> };
      tokenizer.rules = { ...rules, inline: { ...rules.inline, link: deepLink } } as never;
    }
    return lexer.inlineTokens(text);
  };
}

export const referenceRules: MarkedExtension = {
  renderer: {
    html(token) {
      // Each raw HTML block ends its line, as in cmark-gfm: two blocks in a row
      // keep the white space between them ("<img>\n\n<img>" shows a gap).
      return token.block && !token.text.endsWith("\n") ? token.text + "\n" : false;
    },
  },
  hooks: {
    processAllTokens(tokens) {
      visitBlocks(tokens, deepReader(this.options, tokens));
      return tokens;
    },
  },
};

/**
 * Characters that JavaScript's trim() takes for white space and CommonMark
 * does not: marked takes a line of them for a blank line, which ends a list
 * item where cmark-gfm goes on with its paragraph.
 */
const TRIMMED =
  "\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000\ufeff";
/** A line of white space holding at least one of them. */
const SPACE_LINE = new RegExp(`^[ \\t]*[${TRIMMED}][ \\t${TRIMMED}]*$`, "gm");
/** Noncharacters that stand in for them while marked reads the text, one for each. */
const STAND_IN_FIRST = 0xfdd0;
const STAND_INS = /[\ufdd0-\ufde2]/g;

/** A text ready for marked, and the function that puts the text's own characters back into HTML. */
export interface SpaceLines {
  readonly text: string;
  readonly restore: (html: string) => string;
}

const unchanged = (html: string) => html;

/**
 * `text` with the white space of its lines of `TRIMMED` characters held by
 * stand-ins, so that marked reads them as the text they are; `restore`
 * turns the stand-ins of marked's output back. A text that holds the
 * stand-ins itself is left as it is.
 */
export function protectSpaceLines(text: string): SpaceLines {
  SPACE_LINE.lastIndex = 0;
  if (!SPACE_LINE.test(text) || /[\ufdd0-\ufde2]/.test(text)) return { text, restore: unchanged };
  const protectedText = text.replace(SPACE_LINE, (line) =>
    line.replace(/[^ \t]/g, (c) => String.fromCharCode(STAND_IN_FIRST + TRIMMED.indexOf(c))),
  );
  return {
    text: protectedText,
    restore: (html) => html.replace(STAND_INS, (c) => TRIMMED[c.charCodeAt(0) - STAND_IN_FIRST]!),
  };
}
