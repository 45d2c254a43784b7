// Strict UTF-8 decoding of a whole file's bytes.
import { NOT_VALID_UTF8 } from "../sources/wireMessages";

/** Thrown by `decodeUtf8Strict`; its message is `NOT_VALID_UTF8`. */
export class InvalidUtf8Error extends Error {
  constructor() {
    super(NOT_VALID_UTF8);
    this.name = "InvalidUtf8Error";
  }
}

/**
 * Decodes with the Encoding Standard's UTF-8 decoder in fatal mode: a leading
 * byte-order mark is dropped (kept as U+FEFF with `keepMark`, for a document
 * that is to be written back as it was), and any malformed or truncated
 * sequence throws `InvalidUtf8Error` instead of producing replacement characters.
 */
export function decodeUtf8Strict(bytes: BufferSource, keepMark = false): string {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: keepMark }).decode(bytes);
  } catch {
    throw new InvalidUtf8Error();
  }
}
