// Where the keyboard focus is, as single-key navigation sees it: in the
// document view (or nowhere in particular), on a control, in one of the
// side panes, or somewhere that takes text or holds the whole window (a
// field, the editor, a dialog), where no single key may act.

export type FocusPlace =
  /** The document view, the page itself, or nothing. */
  | "view"
  /** A button, summary, checkbox or link outside the document: it acts on Space and Enter itself. */
  | "control"
  | "tree"
  | "outline"
  /** Anything that takes typed text: inputs, text areas, the editor, editable content. */
  | "field"
  /** Inside a dialog, or any modal dialog is open. */
  | "dialog";

/** Input types that take no typed text. */
const BUTTON_INPUTS = new Set([
  "button",
  "checkbox",
  "color",
  "file",
  "image",
  "radio",
  "range",
  "reset",
  "submit",
]);

const FIELD_ROLES = '[role="textbox"], [role="searchbox"], [role="combobox"], [role="spinbutton"]';
const EDITABLE = '[contenteditable]:not([contenteditable="false"])';
const DIALOGS = 'dialog, [role="dialog"], [role="alertdialog"]';
const MODALS = 'dialog[open], [aria-modal="true"]';
const CONTROLS =
  'button, summary, select, a[href], [role="button"], [role="checkbox"], [role="switch"], ' +
  '[role="menuitem"], [role="tab"], [role="link"]';

/** Whether `el` takes typed text: a text input, a text area, editable content, the editor. */
export function isEditable(el: Element): boolean {
  if (el instanceof HTMLInputElement) return !BUTTON_INPUTS.has(el.type);
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  // The editor keeps its class whatever its editing surface is made of.
  return el.closest(`${EDITABLE}, ${FIELD_ROLES}, .editor`) !== null;
}

/**
 * Where `focused` (the page's active element, null for none) is. `doc` is
 * the page it belongs to: an open modal dialog anywhere in it holds the keys.
 */
export function focusPlace(focused: Element | null, doc: Document = document): FocusPlace {
  if (doc.querySelector(MODALS)) return "dialog";
  if (!focused || focused === doc.body || focused === doc.documentElement) return "view";
  if (focused.closest(DIALOGS)) return "dialog";
  if (isEditable(focused)) return "field";
  if (focused.closest(".tree")) return "tree";
  if (focused.closest(".outline")) return "outline";
  // The document's own links are part of the view; its summaries and checkboxes are controls.
  const inDocument = focused.closest("article.doc, pre.raw") !== null;
  if (focused instanceof HTMLInputElement) return "control";
  if (focused.closest("summary, button")) return "control";
  if (inDocument) return "view";
  if (focused.closest(CONTROLS)) return "control";
  return "view";
}
