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

/** A formula as MathML; a formula KaTeX refuses as its source marked as an error. */
export function typeset(tex: string, displayMode: boolean): string {
  return katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode });
}

/** Inline and block formulas, and ```math fences as display formulas. */
export const mathExtensions: MarkedExtension[] = [
  markedKatex(KATEX_OPTIONS),
  {
    renderer: {
      code(token: Tokens.Code) {
        return token.lang === "math" ? typeset(token.text, true) + "\n" : false;
      },
    },
  },
];
