// Fenced code blocks that name a language, recorded as the renderer writes
// them, so highlighting can later replace exactly their markup.
import { Renderer, type MarkedExtension, type Tokens } from "marked";
import { DRAWN_LANGUAGES } from "./detect";

/** One code block as rendered: its language, its text and its markup. */
export interface RecordedCode {
  readonly lang: string;
  readonly text: string;
  readonly html: string;
}

const standard = new Renderer();

/** Writes a code block's markup around its text (`escaped` when `text` is HTML). */
export type CodeMarkup = (text: string, lang: string, escaped?: boolean) => string;

/** A code block's markup as the standard renderer writes it (`escaped` when `text` is HTML). */
export function plainCode(text: string, lang: string, escaped = false): string {
  return standard.code({ type: "code", raw: "", text, lang, escaped });
}

/** The language a fence names: the first word of its info string, as the renderer takes it. */
function languageOf(token: Tokens.Code): string {
  return /^\S*/.exec((token.lang ?? "").trim())?.[0] ?? "";
}

/** A code renderer that writes the standard markup and records each block that names a language. */
export function recordCode(into: RecordedCode[]): MarkedExtension {
  return {
    renderer: {
      code(token: Tokens.Code) {
        const lang = languageOf(token);
        if (!lang || DRAWN_LANGUAGES.has(lang)) return false;
        const html = standard.code(token);
        into.push({ lang, text: token.text, html });
        return html;
      },
    },
  };
}
