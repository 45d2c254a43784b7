// The host's error messages that the page recognises by their text, one
// constant each. host/commands/wire_messages.h holds the same texts; the test
// beside this file reads it and pairs them.

/** A read fails with exactly this when the bytes are not valid UTF-8 (the browser source too). */
export const NOT_VALID_UTF8 = "not valid UTF-8";

/** A save given `expect` fails with exactly this when the document is no longer that version. */
export const CHANGED_ON_DISK = "changed on disk since it was opened";

/** A save fails with exactly this when the document is read-only, unless told to write it anyway. */
export const READ_ONLY = "the file is read-only";
