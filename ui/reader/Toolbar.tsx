// The reader window's toolbar: Back and Forward, opening, the UI mode, the
// view, editing, export, the theme panel and closing.
import { BRAND_GLYPH, PRODUCT_NAME } from "../brand";
import type { ViewMode } from "../readerState";
import type { UiMode } from "../prefs";
import type { ReaderFlows } from "./flows";

export interface ToolbarProps {
  readonly flows: ReaderFlows;
  /** The source can open folders. */
  readonly canOpenFolder: boolean;
  readonly mode: UiMode;
  /** A document is open. */
  readonly hasDoc: boolean;
  /** A folder is open. */
  readonly hasFolder: boolean;
  readonly view: ViewMode;
  readonly editing: boolean;
  readonly dirty: boolean;
  readonly panelOpen: boolean;
  /** The active document theme's name; null for the standard look. */
  readonly themeName: string | null;
  /** The save shortcut as this platform writes it. */
  readonly saveKey: string;
  /** Back and Forward: whether each has somewhere to go; absent before any document was open. */
  readonly history?: { readonly back: boolean; readonly forward: boolean } | undefined;
}

/** A boolean view flag: the attribute is present only while true. */
export function flag(on: boolean): "true" | undefined {
  return on ? "true" : undefined;
}

export function Toolbar(props: ToolbarProps) {
  const { flows, mode, hasDoc, view, editing, dirty, themeName } = props;
  return (
    <header class="toolbar">
      <span class="brand">{`${BRAND_GLYPH} ${PRODUCT_NAME}`}</span>
      {props.history && (
        <div class="seg">
          <button
            type="button"
            title="Back (Alt+Left)"
            aria-label="Back"
            disabled={!props.history.back}
            onClick={flows.back}
          >
            ←
          </button>
          <button
            type="button"
            title="Forward (Alt+Right)"
            aria-label="Forward"
            disabled={!props.history.forward}
            onClick={flows.forward}
          >
            →
          </button>
        </div>
      )}
      <button type="button" onClick={flows.openFile}>
        Open file…
      </button>
      {props.canOpenFolder && (
        <button type="button" onClick={flows.openFolder}>
          Open folder…
        </button>
      )}
      <span class="spacer" />
      <button
        type="button"
        title={mode === "dark" ? "Switch to light mode" : "Switch to dark mode"}
        onClick={flows.flipMode}
      >
        {mode === "dark" ? "☀️" : "🌙"}
      </button>
      {hasDoc && (
        <div class="seg">
          <button
            type="button"
            data-on={flag(view === "rendered")}
            onClick={() => flows.setView("rendered")}
          >
            Rendered
          </button>
          <button type="button" data-on={flag(view === "raw")} onClick={() => flows.setView("raw")}>
            Raw
          </button>
        </div>
      )}
      {hasDoc && view === "raw" && !editing && (
        <button type="button" onClick={flows.edit}>
          Edit
        </button>
      )}
      {editing && (
        <button type="button" class="primary" disabled={!dirty} onClick={() => void flows.save()}>
          {`Save ${props.saveKey}`}
        </button>
      )}
      {editing && (
        <button type="button" onClick={flows.cancel}>
          Cancel
        </button>
      )}
      {hasDoc && (
        <button type="button" onClick={() => void flows.exportHtml()}>
          Generate HTML
        </button>
      )}
      {hasDoc && (
        <button type="button" data-on={flag(props.panelOpen)} onClick={flows.togglePanel}>
          {themeName === null ? "Theme" : `Theme · ${themeName}`}
        </button>
      )}
      {hasDoc && (
        <button type="button" title="Close this document" onClick={flows.closeFile}>
          Close file
        </button>
      )}
      {props.hasFolder && !hasDoc && (
        <button type="button" title="Close the folder tree" onClick={flows.closeFolder}>
          Close folder
        </button>
      )}
    </header>
  );
}
