// Composition of a standalone HTML export: the default stylesheet and the document wrapper.

/** What an export is made of. */
export interface ExportOptions {
  /** The document's display name, extension included. */
  title: string;
  /** The document's path as its source gives it. */
  sourceName: string;
  /** The application version. */
  version: string;
  /** The rendered document. */
  bodyHtml: string;
  /** The active theme's stylesheet; absent for the standard output. */
  themeCss?: string;
  /** The active theme's name; absent for the standard output. */
  themeName?: string;
  /** The extras' stylesheet, for a document of the extended renderer; absent otherwise. */
  extrasCss?: string;
}

/** The stylesheet of an export without a theme: light, with a dark-mode block. */
export const EXPORT_DEFAULT_CSS = `
  :root { color-scheme: light dark; }
  body { margin: 0 auto; padding: 3rem 1.5rem 5rem; max-width: 72ch; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif; font-size: 1.02rem; line-height: 1.7; color: #24292f; background: #ffffff; }
  h1, h2, h3, h4 { line-height: 1.3; margin: 1.8em 0 .6em; }
  h1 { font-size: 1.7rem; border-bottom: 1px solid #d0d7de; padding-bottom: .3em; }
  h2 { font-size: 1.35rem; }
  h3 { font-size: 1.12rem; }
  a { color: #0a63c2; }
  code { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: .88em; background: #f0f2f4; border-radius: 4px; padding: .12em .35em; }
  pre { background: #f6f8fa; border: 1px solid #d0d7de; border-radius: 6px; padding: .9rem 1.1rem; overflow-x: auto; line-height: 1.5; }
  pre code { background: none; padding: 0; font-size: .85rem; }
  blockquote { margin: 1em 0; padding: .1em 1.1em; border-left: 3px solid #d0d7de; color: #57606a; }
  table { border-collapse: collapse; display: block; overflow-x: auto; }
  th, td { border: 1px solid #d0d7de; padding: .35em .8em; }
  th { background: #f6f8fa; }
  img { max-width: 100%; }
  hr { border: 0; border-top: 1px solid #d0d7de; margin: 2.2em 0; }
  .ivrel-plain { white-space: pre-wrap; word-break: break-word; font-family: ui-monospace, Menlo, monospace; font-size: .92rem; }
  @media (prefers-color-scheme: dark) {
    body { color: #c9d1d9; background: #101418; }
    h1 { border-color: #2d333b; }
    a { color: #6cb1f0; }
    code { background: #1d2127; }
    pre { background: #15181d; border-color: #2d333b; }
    blockquote { border-color: #2d333b; color: #8b949e; }
    th, td { border-color: #2d333b; }
    th { background: #15181d; }
    hr { border-color: #2d333b; }
  }
`;

/**
 * The export's own content-security policy: opened from disk in any browser it
 * runs no script, loads nothing from elsewhere (images may be embedded as
 * data: addresses), submits nothing and embeds no frame.
 */
export const EXPORT_CSP =
  "default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; " +
  "form-action 'none'; base-uri 'none'; frame-src 'none'";

/**
 * Text for the generated-from comment: "--" cannot stand inside an HTML comment (a name
 * holding "-->" would end it early), so each is split until none is left.
 */
function commentSafe(text: string): string {
  let out = text;
  while (out.includes("--")) out = out.replaceAll("--", "- -");
  return out;
}

/**
 * The complete HTML document of an export: fourteen lines, each ended by a line feed, the
 * policy first in the head. The date in the comment is the UTC date of `now`. Only the title
 * is escaped, and only its "<"; the body arrives sanitized (see render/sanitize).
 */
export function buildExportHtml(options: ExportOptions, now: Date = new Date()): string {
  const date = now.toISOString().slice(0, 10);
  const themed = options.themeCss !== undefined;
  const themePart = themed ? " · theme: " + commentSafe(options.themeName ?? "custom") : "";
  const css = options.themeCss ?? EXPORT_DEFAULT_CSS;
  const lines = [
    "<!doctype html>",
    `<!-- generated-from: ${commentSafe(options.sourceName)} · by Ivrel v${options.version}${themePart} · ${date} · do not hand-edit; edit the source and regenerate -->`,
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${EXPORT_CSP}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${options.title.replaceAll("<", "&lt;")}</title>`,
    `<style>${css}${options.extrasCss ?? ""}</style>`,
    "</head>",
    "<body>",
    options.bodyHtml,
    "</body>",
    "</html>",
  ];
  return lines.map((line) => line + "\n").join("");
}
