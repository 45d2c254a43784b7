// Gathers the inputs of "Generate HTML" from the reader window's state into export options.
import type { ThemeTokens } from "../appearance/presets";
import { themeCss } from "../appearance/themeCss";
import { APP_VERSION } from "../platform/brand";
import type { RenderedDocument } from "../render/document";
import { withDrawings } from "../render/mermaid";
import { prepareForExport } from "../render/prepare";
import { exportExtrasCss } from "./extrasCss";
import { withoutBom } from "../text/byteOrderMark";
import { renderPlain } from "../text/plain";
import type { ExportOptions } from "./buildExportHtml";

/** The reader window's state that an export reads. */
export interface ExportState {
  /** The open document's display name and path. */
  doc: { readonly name: string; readonly path: string };
  /** The finished body: see `exportBody`. */
  body: string;
  /** The working theme values, or null for the standard output. */
  working: ThemeTokens | null;
  /** The active theme's name while `working` is present. */
  themeName: string | null;
  /** Whether the body is a document of the extended renderer, whose extras need their styles. */
  extended?: boolean;
}

/**
 * The body of an export of a rendered document: its HTML as the view keeps it
 * (sanitized, headings with ids), or text shown as it is (a plain document, a stopped render)
 * escaped in its preformatted block. Which text that is — the edit buffer
 * whenever an edit is open, else the loaded text — and whether it renders as
 * Markdown (by the document's name, never the view mode) is settled before.
 */
export function exportBody(document: RenderedDocument): string {
  if (document.kind !== "html") return renderPlain(withoutBom(document.text));
  // An extended document's diagrams go in as the page drew them.
  return document.extended === true
    ? withDrawings(prepareForExport(document.html, true, document.mark))
    : prepareForExport(document.html, false, document.mark);
}

/** The options of an export of the open document; the theme only while working values are present. */
export function composeExport(state: ExportState): ExportOptions {
  const options: ExportOptions = {
    title: state.doc.name,
    sourceName: state.doc.path,
    version: APP_VERSION,
    bodyHtml: state.body,
  };
  if (state.working) {
    options.themeCss = themeCss(state.working);
    options.themeName = state.themeName ?? "custom";
  }
  if (state.extended) options.extrasCss = exportExtrasCss(state.working);
  return options;
}
