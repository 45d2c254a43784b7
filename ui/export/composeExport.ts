// Gathers the inputs of "Generate HTML" from the reader window's state into export options.
import { themeCss, type ThemeTokens } from "../appearance/themes";
import { APP_VERSION } from "../brand";
import type { ExportOptions } from "./buildExportHtml";

/** The text routines an export renders with; the reader window passes its own. */
export interface ExportRenderers {
  renderMarkdown: (text: string) => string;
  renderPlain: (text: string) => string;
  isMarkdownName: (name: string) => boolean;
}

/** The reader window's state that an export reads. */
export interface ExportState {
  /** The open document's display name and path. */
  doc: { readonly name: string; readonly path: string };
  /** The text as last read or saved. */
  text: string;
  /** The edit buffer while editing, else null. */
  editBuffer: string | null;
  /** The working theme values, or null for the standard output. */
  working: ThemeTokens | null;
  /** The active theme's name while `working` is present. */
  themeName: string | null;
}

/**
 * The options of an export of the open document. The edit buffer wins over the loaded text
 * whenever an edit is open, changed or not; the renderer follows the document's name, never
 * the view mode; the theme is included only while working values are present.
 */
export function composeExport(state: ExportState, renderers: ExportRenderers): ExportOptions {
  const text = state.editBuffer ?? state.text;
  const bodyHtml = renderers.isMarkdownName(state.doc.name)
    ? renderers.renderMarkdown(text)
    : renderers.renderPlain(text);
  const options: ExportOptions = {
    title: state.doc.name,
    sourceName: state.doc.path,
    version: APP_VERSION,
    bodyHtml,
  };
  if (state.working) {
    options.themeCss = themeCss(state.working);
    options.themeName = state.themeName ?? "custom";
  }
  return options;
}
