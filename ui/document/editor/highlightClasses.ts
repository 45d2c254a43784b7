// The classes the editor gives the parts of the Markdown source (editor.css
// colours them in dark and light); code in fences takes the standard classes
// of its language's highlighting.
import { tagHighlighter, tags } from "@lezer/highlight";

export const markdownClasses = tagHighlighter([
  { tag: tags.heading, class: "md-heading" },
  { tag: tags.emphasis, class: "md-emphasis" },
  { tag: tags.strong, class: "md-strong" },
  { tag: tags.strikethrough, class: "md-strikethrough" },
  { tag: [tags.link, tags.url], class: "md-link" },
  { tag: tags.monospace, class: "md-code" },
  { tag: tags.quote, class: "md-quote" },
  { tag: tags.list, class: "md-list" },
  { tag: tags.processingInstruction, class: "md-mark" },
  { tag: tags.contentSeparator, class: "md-rule" },
  { tag: tags.labelName, class: "md-label" },
  { tag: [tags.comment, tags.meta], class: "md-comment" },
  { tag: [tags.angleBracket, tags.tagName, tags.attributeName], class: "md-html" },
]);
