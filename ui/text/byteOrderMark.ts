// A leading byte-order mark: part of a file's bytes, never of the text a
// reader sees. Documents keep it as they were read (so a save writes it back)
// and whatever shows or renders them leaves it out.

export const BYTE_ORDER_MARK = "\uFEFF";

/** `text` without its leading byte-order mark, if it has one. */
export function withoutBom(text: string): string {
  return text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
}

/** `edited` (text shown without the mark) with the mark again when `original` had one. */
export function withBomOf(original: string, edited: string): string {
  return original.startsWith(BYTE_ORDER_MARK) && !edited.startsWith(BYTE_ORDER_MARK)
    ? BYTE_ORDER_MARK + edited
    : edited;
}
