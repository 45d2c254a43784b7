// Math typeset by KaTeX as MathML: "$…$" inline, "$$…$$" and ```math fences as
// blocks. MathML carries no style attributes and needs no fonts of KaTeX's
// (the engine draws it with the system's math font), so nothing of it has to
// be let through the sanitizer but MathML elements. KaTeX's own rules keep
// commands that could load or link anything (\href, \url, \includegraphics)
// out unless trusted, and a formula that fails shows its source as an error.
import katex, { type KatexOptions } from "katex";
import markedKatex from "marked-katex-extension";
import type { MarkedExtension, Tokens } from "marked";

export const KATEX_OPTIONS: KatexOptions = {
  output: "mathml",
  throwOnError: false,
  trust: false,
  strict: "ignore",
  // A formula may not make the worker build an endless expansion.
  maxExpand: 1000,
  maxSize: 50,
};

/** Formulas already typeset, so the render that highlights code does not typeset them again. */
const typesetCache = new Map<string, string>();
const CACHE_LIMIT = 20_000;

/**
 * The longest formula typeset, in characters of its source. The engine lays a
 * formula out as one piece that cannot be split or sliced; a longer one would
 * hold the page for a good part of a second.
 */
export const FORMULA_LIMIT = 4000;

/** The most MathML elements a typeset formula may hold (a short source can make many). */
export const FORMULA_ELEMENTS = 3000;

/** What a formula shows in place of its typesetting, as KaTeX shows one it cannot parse. */
export function formulaSource(tex: string, why: string): string {
  const escape = (s: string) =>
    s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  return `<span class="katex-error" title="${escape(why)}">${escape(tex)}</span>`;
}

/** The number of elements in `html`: its opening tags. */
function elementsIn(html: string): number {
  let count = 0;
  for (let at = html.indexOf("<"); at >= 0; at = html.indexOf("<", at + 1)) {
    if (html.charCodeAt(at + 1) !== 47) count++;
  }
  return count;
}

function typesetOnce(tex: string, displayMode: boolean): string {
  if (tex.length > FORMULA_LIMIT) {
    return formulaSource(tex, `Formula not typeset: longer than ${FORMULA_LIMIT} characters.`);
  }
  const html = katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode });
  return elementsIn(html) > FORMULA_ELEMENTS
    ? formulaSource(tex, `Formula not typeset: more than ${FORMULA_ELEMENTS} parts to lay out.`)
    : html;
}

/**
 * A formula as MathML; a formula KaTeX refuses, or one too large to lay out
 * (see FORMULA_LIMIT), as its source marked as an error.
 */
export function typeset(tex: string, displayMode: boolean): string {
  const key = (displayMode ? "D" : "I") + tex;
  let html = typesetCache.get(key);
  if (html === undefined) {
    html = typesetOnce(tex, displayMode);
    if (typesetCache.size >= CACHE_LIMIT) typesetCache.clear();
    typesetCache.set(key, html);
  }
  return html;
}

interface FormulaToken extends Tokens.Generic {
  readonly text: string;
  readonly displayMode: boolean;
}

/** Inline and block formulas, and ```math fences as display formulas. */
export const mathExtensions: MarkedExtension[] = [
  markedKatex(KATEX_OPTIONS),
  {
    // The extension's formulas, typeset through the cache (tried before its own renderers).
    extensions: [
      {
        name: "inlineKatex",
        renderer: (t) => typeset((t as FormulaToken).text, (t as FormulaToken).displayMode),
      },
      {
        name: "blockKatex",
        renderer: (t) => typeset((t as FormulaToken).text, (t as FormulaToken).displayMode) + "\n",
      },
    ],
    renderer: {
      code(token: Tokens.Code) {
        return token.lang === "math" ? typeset(token.text, true) + "\n" : false;
      },
    },
  },
];
