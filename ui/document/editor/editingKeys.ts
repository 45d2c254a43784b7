// The editor's keys beyond the editor's standard ones: Tab inserts a tab at a
// caret and indents the selected lines, Shift+Tab outdents them, and Esc then
// Tab lets the focus move on (whatever time passes between the two).
import { indentLess, insertTab, isolateHistory } from "@codemirror/commands";
import { Prec, Transaction, type Extension, type StateCommand } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

/**
 * The Tab key, with or without Shift. WebKitGTK gives Shift+Tab (the keysym
 * ISO_Left_Tab) the key "Unidentified" on some keymaps; its code is still "Tab".
 */
export const isTab = (e: Pick<KeyboardEvent, "key" | "code">) =>
  e.key === "Tab" || (e.key === "Unidentified" && e.code === "Tab");

const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock"]);

/**
 * Runs `command` as one step of undo of its own: the editor's history would
 * otherwise join an outdent to an indent made just before it.
 */
function ownStep(command: StateCommand, view: EditorView): boolean {
  return command({
    state: view.state,
    dispatch: (tr) => {
      const userEvent = tr.annotation(Transaction.userEvent);
      view.dispatch({
        changes: tr.changes,
        ...(tr.selection ? { selection: tr.selection } : {}),
        ...(userEvent === undefined ? {} : { userEvent }),
        scrollIntoView: tr.scrollIntoView,
        annotations: isolateHistory.of("full"),
      });
    },
  });
}

export function editingKeys(): Extension {
  // Esc was the last key: a Tab now leaves the editor.
  let escaped = false;
  return Prec.highest(
    EditorView.domEventHandlers({
      keydown(event, view) {
        if (MODIFIERS.has(event.key)) return false;
        const leaving = escaped;
        escaped = event.key === "Escape";
        if (!isTab(event) || event.ctrlKey || event.metaKey || event.altKey || leaving)
          return false;
        event.preventDefault();
        return ownStep(event.shiftKey ? indentLess : insertTab, view);
      },
      blur() {
        escaped = false;
        return false;
      },
    }),
  );
}
