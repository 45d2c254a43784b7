// The reader window's toolbar, in groups that keep their places whatever the
// view: Back and Forward (once there is a history) with opening, the view,
// editing, the document, then the window.
//
// Placing a button: put it in its group below (a new kind of action gets a new
// group between the others). A button that applies only sometimes stays in its
// place, disabled, rather than coming and going, so nothing beside it moves.
// Give it an icon and a label: when the labels do not fit in one row they hide
// (useCompactToolbar, toolbar.css "data-compact") and show as the buttons' tooltips.
import type { ComponentChildren } from "preact";
import { BRAND_GLYPH, PRODUCT_NAME } from "../platform/brand";
import { loadEditor } from "../document/editor/loadEditor";
import {
  canGoBack,
  canGoForward,
  isDirty,
  isEditing,
  type ReaderState,
  type ViewMode,
} from "./store";
import type { UiMode } from "../platform/prefs";
import type { ReaderFlows } from "./flows";
import { useRef } from "preact/hooks";
import { named } from "../tooltip/named";
import { Icon, type IconName } from "./icons";
import { useCompactToolbar } from "./useCompactToolbar";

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
  /** Whether the outline shows. */
  readonly outline: boolean;
  /** The preview beside the editor: whether it is on, and its toggle; absent where there is none. */
  readonly preview?: { readonly on: boolean; readonly toggle: () => void } | undefined;
}

/** The toolbar's props that come of the reader's state alone. */
export function toolbarState(s: ReaderState) {
  return {
    mode: s.mode,
    hasDoc: s.doc !== null,
    hasFolder: s.folder !== null,
    view: s.view,
    editing: isEditing(s),
    dirty: isDirty(s),
    panelOpen: s.panelOpen,
    history:
      s.history.entries.length > 0 ? { back: canGoBack(s), forward: canGoForward(s) } : undefined,
    outline: s.outline,
  } satisfies Partial<ToolbarProps>;
}

/** The editor's chunk, loaded while the reader reaches for Edit (a failure waits for the click). */
const prefetchEditor = () => void loadEditor().catch(() => {});

/** A boolean view flag: the attribute is present only while true. */
export function flag(on: boolean): "true" | undefined {
  return on ? "true" : undefined;
}

interface ToolButtonProps {
  readonly icon: IconName;
  /** The button's text, hidden where the toolbar is narrow. */
  readonly label: string;
  /** The tooltip; the label where none is given. */
  readonly tip?: string;
  readonly onClick: () => void;
  readonly disabled?: boolean;
  readonly on?: boolean;
  /** A toggle: `on` is announced as pressed or not. */
  readonly toggle?: boolean;
  readonly primary?: boolean;
  /** The icon alone: no label shows at any width (it stays the button's name). */
  readonly bare?: boolean;
  /** Told when the pointer comes over the button or it takes the focus: a click may follow. */
  readonly onIntent?: () => void;
}

/**
 * A toolbar button: an icon, then its label, with the label or `tip` as its
 * tooltip. The label is its name; a bare one's name is its tooltip.
 */
export function ToolButton(props: ToolButtonProps) {
  const tip = props.tip ?? props.label;
  return (
    <button
      type="button"
      class={props.primary ? "primary" : props.bare ? "bare" : undefined}
      {...(props.bare ? named(tip) : { "aria-label": props.label, "data-tip": tip })}
      data-on={flag(props.on ?? false)}
      aria-pressed={props.toggle ? (props.on ?? false) : undefined}
      disabled={props.disabled}
      onClick={props.onClick}
      onPointerEnter={props.onIntent}
      onFocus={props.onIntent}
    >
      <Icon name={props.icon} />
      {!props.bare && <span class="tb-label">{props.label}</span>}
    </button>
  );
}

function Group({ name, children }: { name: string; children: ComponentChildren }) {
  return (
    <div class="tb-group" role="group" aria-label={name} data-group={name}>
      {children}
    </div>
  );
}

export function Toolbar(props: ToolbarProps) {
  const bar = useRef<HTMLElement>(null);
  useCompactToolbar(bar);
  const { flows, mode, hasDoc, view, editing, dirty, themeName } = props;
  return (
    <header class="toolbar" ref={bar}>
      <span class="brand" aria-label={PRODUCT_NAME}>
        {BRAND_GLYPH}
        <span class="tb-label">{` ${PRODUCT_NAME}`}</span>
      </span>
      <Group name="open">
        {props.history && (
          <div class="seg">
            <ToolButton
              icon="back"
              label="Back"
              tip="Back (Alt+Left)"
              bare
              disabled={!props.history.back}
              onClick={flows.back}
            />
            <ToolButton
              icon="forward"
              label="Forward"
              tip="Forward (Alt+Right)"
              bare
              disabled={!props.history.forward}
              onClick={flows.forward}
            />
          </div>
        )}
        <ToolButton icon="openFile" label="Open file…" onClick={flows.openFile} />
        {props.canOpenFolder && (
          <ToolButton icon="openFolder" label="Open folder…" onClick={flows.openFolder} />
        )}
      </Group>
      {hasDoc && (
        <Group name="view">
          <div class="seg">
            <button
              type="button"
              data-on={flag(view === "rendered")}
              aria-pressed={view === "rendered"}
              onClick={() => flows.setView("rendered")}
            >
              Rendered
            </button>
            <button
              type="button"
              data-on={flag(view === "raw")}
              aria-pressed={view === "raw"}
              onClick={() => flows.setView("raw")}
            >
              Raw
            </button>
          </div>
          <ToolButton
            icon="outline"
            label="Outline"
            tip="Show or hide the outline"
            on={props.outline}
            toggle
            onClick={flows.toggleOutline}
          />
        </Group>
      )}
      {hasDoc && (
        <Group name="edit">
          <ToolButton
            icon="edit"
            label="Edit"
            tip={editing ? "Editing" : "Edit the text"}
            on={editing}
            disabled={editing}
            onClick={flows.edit}
            onIntent={prefetchEditor}
          />
          <ToolButton
            icon="save"
            label={`Save ${props.saveKey}`}
            primary
            disabled={!editing || !dirty}
            onClick={() => void flows.save()}
          />
          <ToolButton
            icon="cancel"
            label="Cancel"
            tip="Cancel the edit"
            disabled={!editing}
            onClick={() => void flows.cancel()}
          />
          {props.preview && (
            <ToolButton
              icon="preview"
              label="Preview"
              tip="Preview beside the editor (Ctrl+Shift+P)"
              bare
              on={props.preview.on}
              toggle
              onClick={props.preview.toggle}
            />
          )}
        </Group>
      )}
      {hasDoc && (
        <Group name="document">
          <ToolButton
            icon="exportHtml"
            label="Generate HTML"
            onClick={() => void flows.exportHtml()}
          />
          <ToolButton
            icon="theme"
            label={themeName === null ? "Theme" : `Theme · ${themeName}`}
            on={props.panelOpen}
            toggle
            onClick={flows.togglePanel}
          />
        </Group>
      )}
      <span class="spacer" />
      <Group name="window">
        <button
          type="button"
          {...named(mode === "dark" ? "Switch to light mode" : "Switch to dark mode")}
          onClick={flows.flipMode}
        >
          {mode === "dark" ? "☀️" : "🌙"}
        </button>
        {hasDoc && (
          <ToolButton
            icon="close"
            label="Close file"
            tip="Close this document"
            onClick={() => void flows.closeFile()}
          />
        )}
        {props.hasFolder && !hasDoc && (
          <ToolButton
            icon="close"
            label="Close folder"
            tip="Close the folder tree"
            onClick={flows.closeFolder}
          />
        )}
      </Group>
    </header>
  );
}
