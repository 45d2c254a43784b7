// The search for reference links, skipped where the document defines none.
//
// Before marked reads emphasis in a run of text, it masks the reference links
// the run holds ("[text][label]", "[label]"): it searches the run with a rule
// that JavaScriptCore tries at every "[", and keeps each candidate whose label
// the document defines. A document without link reference definitions (most
// release histories: their links are written out) keeps none, so the search
// changes nothing, and costs a twentieth of the render. `ReferenceSearch` is
// that rule, answering the run as it is while such a document is read.
import { Lexer, type MarkedExtension, type MarkedOptions, type TokensList } from "marked";

/** The link definitions of the document being read, while `lexWithDefinitions` reads one. */
let reading: TokensList["links"] | null = null;

function definesNone(links: TokensList["links"]): boolean {
  for (const _ in links) return false;
  return true;
}

export class ReferenceSearch extends RegExp {
  override [Symbol.replace](text: string, replacement: string | ((...args: never[]) => string)) {
    // Every candidate is kept as it is when no label is defined.
    if (reading !== null && definesNone(reading)) return text;
    return super[Symbol.replace](text, replacement as string);
  }
}

/** `rule` as a `ReferenceSearch`. */
export function referenceSearch(rule: RegExp): RegExp {
  return rule instanceof ReferenceSearch ? rule : new ReferenceSearch(rule.source, rule.flags);
}

/** marked's document lexing, telling `ReferenceSearch` which definitions it has read. */
function lexWithDefinitions(src: string, options?: MarkedOptions) {
  const lexer = new Lexer(options);
  const outer = reading;
  reading = lexer.tokens.links;
  try {
    return lexer.lex(src);
  } finally {
    reading = outer;
  }
}

/** The extension that lexes documents as `lexWithDefinitions` does. */
export const definitionsRead: MarkedExtension = {
  hooks: {
    provideLexer(block) {
      return (block ?? this.block) ? lexWithDefinitions : Lexer.lexInline;
    },
  },
};
