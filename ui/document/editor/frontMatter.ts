// Front matter in the editor: a document that opens with a line of "---"
// holds YAML up to the next line of "---" or "...", highlighted as YAML. A
// block of the Markdown parser's own, rather than a parser of front matter
// around the Markdown one, which would cost every keystroke a walk over the
// whole syntax tree.
import { yamlLanguage } from "@codemirror/lang-yaml";
import { parseMixed } from "@lezer/common";
import { tags } from "@lezer/highlight";
import type { MarkdownConfig } from "@lezer/markdown";

const OPENING = /^---[ \t]*$/;
const CLOSING = /^(?:---|\.\.\.)[ \t]*$/;

export const frontMatter: MarkdownConfig = {
  defineNodes: [
    { name: "FrontMatter", block: true },
    { name: "FrontMatterMark", style: tags.meta },
    { name: "FrontMatterContent" },
  ],
  parseBlock: [
    {
      name: "FrontMatter",
      before: "HorizontalRule",
      parse(cx, line) {
        if (cx.lineStart !== 0 || !OPENING.test(line.text)) return false;
        const marks = [cx.elt("FrontMatterMark", 0, line.text.length)];
        const contentFrom = line.text.length + 1;
        // The rest of the document, when no line closes it.
        let end = contentFrom;
        while (cx.nextLine()) {
          if (CLOSING.test(line.text)) {
            const content = cx.elt("FrontMatterContent", contentFrom, cx.lineStart);
            const close = cx.elt("FrontMatterMark", cx.lineStart, cx.lineStart + line.text.length);
            end = cx.lineStart + line.text.length;
            cx.nextLine();
            cx.addElement(cx.elt("FrontMatter", 0, end, [...marks, content, close]));
            return true;
          }
          end = cx.lineStart + line.text.length;
        }
        const content = cx.elt("FrontMatterContent", contentFrom, Math.max(contentFrom, end));
        cx.addElement(cx.elt("FrontMatter", 0, end, [...marks, content]));
        return true;
      },
    },
  ],
  wrap: parseMixed((node) =>
    node.name === "FrontMatterContent" ? { parser: yamlLanguage.parser } : null,
  ),
};
