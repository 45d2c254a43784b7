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

/** A formula as MathML; a formula KaTeX refuses as its source marked as an error. */
export function typeset(tex: string, displayMode: boolean): string {
  const key = (displayMode ? "D" : "I") + tex;
  let html = typesetCache.get(key);
  if (html === undefined) {
    html = katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode });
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
