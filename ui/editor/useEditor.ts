// The editor's text area kept native: its value is set only when the text
// changed from outside (never back from its own input, so the engine's undo
// stack survives), Tab and Shift+Tab indent and outdent, Esc then Tab leaves,
// and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo.
import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { type Edit, indentEdit } from "./indent";

/** The text as a text area holds it: line breaks as bare line feeds. */
export function areaForm(text: string): string {
  return text.includes("\r") ? text.replace(/\r\n?/g, "\n") : text;
}

/**
 * Replaces `from`..`to` of the area's text as typing would, so that undo takes
 * it back; where the engine cannot, through the area's own replacement and an
 * input event.
 */
export function replaceText(area: HTMLTextAreaElement, from: number, to: number, text: string) {
  area.setSelectionRange(from, to);
  const typed =
    document.activeElement === area &&
    typeof document.execCommand === "function" &&
    document.execCommand("insertText", false, text);
  if (!typed) {
    area.setRangeText(text, from, to, "end");
    area.dispatchEvent(new Event("input", { bubbles: true }));
  }
}

function apply(area: HTMLTextAreaElement, edit: Edit): void {
  replaceText(area, edit.from, edit.to, edit.insert);
  area.setSelectionRange(edit.selStart, edit.selEnd);
}

/**
 * The Tab key, with or without Shift. WebKitGTK gives Shift+Tab (the keysym
 * ISO_Left_Tab) the key "Unidentified" on some keymaps; its code is still "Tab".
 */
export const isTab = (e: Pick<KeyboardEvent, "key" | "code">) =>
  e.key === "Tab" || (e.key === "Unidentified" && e.code === "Tab");

/** The editing command a key press stands for, or null. */
export function historyKey(
  e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">,
): "undo" | "redo" | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y" && !e.shiftKey) return "redo";
  return null;
}

export interface EditorBindings {
  readonly onInput: (event: JSX.TargetedEvent<HTMLTextAreaElement>) => void;
  readonly onKeyDown: (event: JSX.TargetedKeyboardEvent<HTMLTextAreaElement>) => void;
}

/**
 * Keeps the area `ref` showing `text` and reports each change of its content
 * through `onInput` with its whole text. The area has the focus once it shows.
 */
export function useEditor(
  ref: { current: HTMLTextAreaElement | null },
  text: string,
  onInput: (text: string) => void,
): EditorBindings {
  // The text last shown or reported, as the prop and as the area holds it.
  const synced = useRef<{ prop: string | null; value: string }>({ prop: null, value: "" });
  const escaped = useRef(false);

  useLayoutEffect(() => {
    const area = ref.current;
    if (!area || text === synced.current.prop) return;
    const value = areaForm(text);
    if (value !== synced.current.value) {
      if (synced.current.prop === null) {
        area.value = value;
        area.setSelectionRange(0, 0);
        area.focus();
      } else {
        // Changed from outside while editing: one step that undo takes back.
        // The caret and the scroll stay where they were.
        const keep = Math.min(area.selectionStart, value.length);
        const top = area.scrollTop;
        replaceText(area, 0, area.value.length, value);
        area.setSelectionRange(keep, keep);
        area.scrollTop = top;
      }
    }
    synced.current = { prop: text, value };
  }, [text]);

  return {
    onInput: (event) => {
      const value = event.currentTarget.value;
      synced.current = { prop: synced.current.prop, value };
      onInput(value);
    },
    onKeyDown: (event) => {
      const area = event.currentTarget;
      if (event.key === "Escape") {
        escaped.current = true;
        return;
      }
      const leaving = escaped.current;
      escaped.current = false;
      if (isTab(event) && !event.ctrlKey && !event.metaKey && !event.altKey) {
        if (leaving) return; // Esc, then Tab: the focus moves on as usual
        event.preventDefault();
        const edit = indentEdit(area.value, area.selectionStart, area.selectionEnd, event.shiftKey);
        if (edit) apply(area, edit);
        return;
      }
      const command = historyKey(event);
      if (command) {
        event.preventDefault();
        document.execCommand(command);
      }
    },
  };
}
