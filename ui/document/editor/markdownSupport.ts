// The editor's Markdown: GitHub's extensions (what the renderer knows,
// nothing more), front matter, and the fences' languages, loaded when a
// fence names one. A keystroke reparses about the block it is in: the tree
// before it is taken again in large pieces (see patches/ for the Markdown
// parser's share of that).
import { commonmarkLanguage, markdown } from "@codemirror/lang-markdown";
import { languages } from "@codemirror/language-data";
import type { Extension } from "@codemirror/state";
import { GFM } from "@lezer/markdown";
import { frontMatter } from "./frontMatter";

export function markdownSupport(): Extension {
  return markdown({
    base: commonmarkLanguage,
    codeLanguages: languages,
    extensions: [GFM, frontMatter],
  });
}
