// Which parts of a render are the renderer's own markup: blocks written from
// Markdown alone (no raw HTML, no extra whose output the sanitizer must judge)
// come out of marked escaped, with nothing but the tags it writes, and with
// addresses the sanitizer would keep. The render marks where such runs of
// blocks begin and end, so the page sanitizes only the rest: the raw HTML,
// the formulas and footnotes, and whatever a raw HTML block wraps.
//
// A mark is an HTML comment holding a secret the document cannot know, so no
// raw HTML can pass for a mark. The page parses the runs apart (see
// render/trustedPieces.ts), so nothing of a raw HTML run can reach into a
// trusted one.
import { decodeHTMLAttribute } from "entities";
import { Parser, type MarkedExtension, type MarkedOptions, type Token } from "marked";
import { ALLOWED_CLASS, isAllowedAddress } from "../render/allowRules";

export { newTrustMark } from "../render/trustedPieces";

/** Token types whose markup marked writes itself, escaping all it holds. */
const OWN_MARKUP: ReadonlySet<string> = new Set([
  "space", "hr", "heading", "code", "paragraph", "text", "blockquote", "list", "list_item",
  "table", "strong", "em", "codespan", "br", "del", "escape", "checkbox", "def", "link",
  "image", "emoji", "alert",
]); // prettier-ignore

/**
 * Addresses that marked writes and the page reads back as they are: only
 * characters that encodeURI keeps (and "%", which marked keeps), no "&".
 */
const AS_WRITTEN = /^[\w\-.!~*'();/?:@=+$,#%]*$/;

/** An address as the page reads the attribute marked writes for it (see marked's cleanUrl). */
export function pageAddress(href: string): string | null {
  if (AS_WRITTEN.test(href)) return href;
  try {
    return decodeHTMLAttribute(encodeURI(href).replace(/%25/g, "%"));
  } catch {
    return null;
  }
}

/** The token lists `token` holds its children in, wherever marked keeps them. */
interface Holder {
  readonly tokens?: Token[];
  readonly items?: Token[];
  readonly header?: { tokens: Token[] }[];
  readonly rows?: { tokens: Token[] }[][];
}

/** Whether `test` holds for every child of `token` (no lists are built: this runs on every token). */
function everyChild(token: Token, test: (child: Token) => boolean): boolean {
  const t = token as Token & Holder;
  if (t.tokens) for (const c of t.tokens) if (!test(c)) return false;
  if (t.items) for (const c of t.items) if (!test(c)) return false;
  if (t.header)
    for (const cell of t.header) for (const c of cell.tokens) if (!test(c)) return false;
  if (t.rows) {
    for (const row of t.rows)
      for (const cell of row) for (const c of cell.tokens) if (!test(c)) return false;
  }
  return true;
}

/** Whether all of `token` is the renderer's own markup, which the sanitizer would keep as it is. */
function ownMarkup(token: Token): boolean {
  if (!OWN_MARKUP.has(token.type)) return false;
  if (token.type === "text" && "escaped" in token && token.escaped) return false;
  if (token.type === "code") {
    if (token.escaped) return false;
    const lang = /^\S*/.exec((token.lang ?? "").trim())?.[0] ?? "";
    if (lang !== "" && !ALLOWED_CLASS.test(`language-${lang}`)) return false;
  }
  if (token.type === "link" || token.type === "image") {
    const address = pageAddress(token.href);
    if (address !== null && !isAllowedAddress(address)) return false;
  }
  return everyChild(token, ownMarkup);
}

/** The raw HTML `token` holds, blocks and inline tags alike, in order; "" for none. */
function rawHtml(token: Token): string {
  if (token.type === "html") return token.text;
  let out = "";
  everyChild(token, (child) => {
    out += rawHtml(child);
    return true;
  });
  return out;
}

const VOID: ReadonlySet<string> = new Set([
  "area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param",
  "source", "track", "wbr",
]); // prettier-ignore
const RAW_TEXT: ReadonlySet<string> = new Set([
  "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
]); // prettier-ignore
const TAG = /<!--[\s\S]*?(?:-->|$)|<(\/?)([a-zA-Z][^\s/>]*)(?:[^>"']|"[^"]*"|'[^']*')*(?:>|$)/g;

/**
 * How many elements are open after `html`, `open` being open before it: raw
 * HTML that opens an element (a `<details>`, a `<div align>`) wraps the
 * blocks that follow until it closes, and they are judged with it. A loose
 * count: where it errs, a run is judged whole that need not be.
 */
export function openAfter(html: string, open: number): number {
  TAG.lastIndex = 0;
  for (let m = TAG.exec(html); m; m = TAG.exec(html)) {
    const name = m[2]?.toLowerCase();
    if (!name || VOID.has(name)) continue;
    if (m[1]) {
      open = Math.max(0, open - 1);
    } else if (!m[0].endsWith("/>")) {
      open++;
      if (RAW_TEXT.has(name)) {
        const close = html.toLowerCase().indexOf(`</${name}`, TAG.lastIndex);
        if (close < 0) break;
        TAG.lastIndex = close;
      }
    }
  }
  return open;
}

/**
 * Where the marks go between a render's top-level blocks: answers, for each
 * block in order, what is written before it — `mark` where a run of the
 * other kind begins, else nothing. The output is then a run the sanitizer
 * must judge, a mark, a run of the renderer's own markup, a mark, and so on.
 * A block `judged` says is judged whatever it holds (its code is to be
 * highlighted, by other hands than the renderer's).
 */
export function trustRuns(
  mark: string,
  judged: (token: Token) => boolean = () => false,
): (token: Token) => string {
  let trusted = false;
  let open = 0;
  return (token) => {
    // The space between blocks goes with the run it is in.
    if (token.type === "space") return "";
    // Raw HTML is written with a "<": a block whose source has none holds none.
    const raw = token.raw.includes("<") ? rawHtml(token) : "";
    const own = open === 0 && raw === "" && ownMarkup(token) && !judged(token);
    if (raw !== "") open = openAfter(raw, open);
    if (own === trusted) return "";
    trusted = own;
    return mark;
  };
}

/** The extension that writes `mark` between runs of top-level blocks (see trustRuns). */
export function trustMarks(mark: string): MarkedExtension {
  return {
    hooks: {
      provideParser() {
        if (!this.block) return Parser.parseInline;
        return (tokens: Token[], options?: MarkedOptions) => {
          const before = trustRuns(mark);
          let out = "";
          let run: Token[] = [];
          for (const token of tokens) {
            const prefix = before(token);
            if (prefix !== "") {
              out += Parser.parse(run, options) + prefix;
              run = [];
            }
            run.push(token);
          }
          return out + Parser.parse(run, options);
        };
      },
    },
  };
}
