// Document-name rules: which files count as text, and which of them are Markdown.

const TEXT_EXTENSIONS: ReadonlySet<string> = new Set(["md", "markdown", "txt", "text", "mdown"]);
const MARKDOWN_EXTENSIONS: ReadonlySet<string> = new Set(["md", "markdown", "mdown"]);

/** The part after the last ".", lower-cased; null when the name holds no ".". */
function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? null : name.slice(dot + 1).toLowerCase();
}

/** True for a name with a text extension, and for a name without any extension. */
export function isTextName(name: string): boolean {
  const ext = extensionOf(name);
  return ext === null || TEXT_EXTENSIONS.has(ext);
}

/** True for a name whose last extension is a Markdown one. */
export function isMarkdownName(name: string): boolean {
  const ext = extensionOf(name);
  return ext !== null && MARKDOWN_EXTENSIONS.has(ext);
}
