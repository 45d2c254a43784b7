// The edit buffer as the reader window holds it: the text itself when editing
// starts (or when the document is read again), then the editor's document,
// which becomes one string only when something asks for the whole (a save, a
// render, an export), so a keystroke in a large document costs no copy of it.

/** The editor's document, as the editor hands it out after each change. */
export interface EditorText {
  /** The whole text, with the line breaks of the document it came from; made once. */
  text(): string;
  /** Whether it holds exactly `text`: cheap for the text it was made from or last saved as. */
  holds(text: string): boolean;
}

export type EditBuffer = string | EditorText;

/** The buffer's whole text. */
export function bufferText(buffer: EditBuffer): string {
  return typeof buffer === "string" ? buffer : buffer.text();
}

/** Whether the buffer holds exactly `text`. */
export function bufferHolds(buffer: EditBuffer, text: string): boolean {
  return typeof buffer === "string" ? buffer === text : buffer.holds(text);
}
