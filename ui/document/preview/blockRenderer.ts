// The block renderer of one configuration of the renderer (the UI's marked, or
// the extended one): a run of blocks lexed with the document's link
// definitions known, and each top-level token rendered through the same steps
// a render of the whole text takes (the extensions' look at the tokens, their
// token walk, the parser).
import { Lexer, type Marked } from "marked";
import { protectSpaceLines } from "../../text/referenceRules";
import type { BlockRenderer } from "./previewDocument";

export function blockRenderer(marked: Marked): BlockRenderer {
  const options = marked.defaults;
  // Lines of white space marked would trim read as the text they are, as a
  // whole render reads them: held by stand-ins of the same length, which the
  // blocks of the last run lexed give back in their HTML.
  let restore = (html: string) => html;
  return {
    lex(src, links) {
      const lexer = new Lexer(options);
      Object.assign(lexer.tokens.links, links);
      const source = protectSpaceLines(src);
      restore = source.restore;
      const tokens = lexer.lex(source.text);
      // The extensions' look at the whole run of blocks (which quotes are alerts).
      return options.hooks ? options.hooks.processAllTokens(tokens) : tokens;
    },
    render(token) {
      if (options.walkTokens) marked.walkTokens([token], options.walkTokens);
      return restore(marked.parser([token]));
    },
  };
}
