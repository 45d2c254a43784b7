// Reader states the store's tests start from.
import { initialReaderState, readerReducer, type ReaderState } from "../reader/store";
import { docRef } from "./fakeSource";

export const reduce = readerReducer("Ctrl+S");
export const doc = docRef("/d/a.txt");
export const other = docRef("/d/b.txt");
export const start = initialReaderState({ theme: "dark", zoom: 100, treeW: 260, outline: false });

/** `doc` open at version v1 with text "one", edited to `buffer` when given. */
export function opened(buffer?: string): ReaderState {
  let s = reduce(start, { type: "opened", doc, text: "one", version: "v1" });
  if (buffer !== undefined) {
    s = reduce(s, { type: "edit" });
    s = reduce(s, { type: "input", text: buffer });
  }
  return s;
}
