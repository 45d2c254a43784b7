// The block renderer of one configuration of the renderer (the UI's marked, or
// the extended one): a run of blocks lexed with the document's link
// definitions known, and each top-level token rendered through the same steps
// a render of the whole text takes (the extensions' token walk, the parser).
import { Lexer, type Marked } from "marked";
import type { BlockRenderer } from "./previewDocument";

export function blockRenderer(marked: Marked): BlockRenderer {
  const options = marked.defaults;
  return {
    lex(src, links) {
      const lexer = new Lexer(options);
      Object.assign(lexer.tokens.links, links);
      return lexer.lex(src);
    },
    render(token) {
      if (options.walkTokens) marked.walkTokens([token], options.walkTokens);
      return marked.parser([token]);
    },
  };
}
