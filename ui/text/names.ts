// Document-name rules: which files count as text, and which of them are Markdown.
// The extensions come from data/text-extensions.json, which the host reads too.
import table from "../../data/text-extensions.json";

/** One document extension: lower-case and without the dot, and whether it is Markdown. */
export interface TextExtension {
  readonly name: string;
  readonly markdown: boolean;
}

/** What the open dialogs call the document extensions. */
export const TEXT_FILTER_LABEL: string = table.label;

/** Every document extension, in the order the open dialogs show them. */
export const TEXT_EXTENSIONS: readonly TextExtension[] = table.extensions;

const TEXT: ReadonlySet<string> = new Set(TEXT_EXTENSIONS.map((e) => e.name));
const MARKDOWN: ReadonlySet<string> = new Set(
  TEXT_EXTENSIONS.filter((e) => e.markdown).map((e) => e.name),
);

/** The part after the last ".", lower-cased; null when the name holds no ".". */
function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? null : name.slice(dot + 1).toLowerCase();
}

/** True for a name with a text extension, and for a name without any extension. */
export function isTextName(name: string): boolean {
  const ext = extensionOf(name);
  return ext === null || TEXT.has(ext);
}

/** True for a name whose last extension is a Markdown one. */
export function isMarkdownName(name: string): boolean {
  const ext = extensionOf(name);
  return ext !== null && MARKDOWN.has(ext);
}
