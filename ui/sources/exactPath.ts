// The host's exact form of a path whose bytes are not UTF-8 (a NUL, then the
// bytes with "%" and every byte of an invalid sequence as "%XX"), read back
// into the text the host shows for it. Only the native source reads it.

/** True when `ref` is the host's exact form rather than the path itself. */
export function isExactForm(ref: string): boolean {
  return ref.startsWith("\0");
}

const encoder = new TextEncoder();

/** The bytes of the path `ref` names: an exact form's bytes, else the text's UTF-8. */
export function refBytes(ref: string): Uint8Array {
  if (!isExactForm(ref)) return encoder.encode(ref);
  const bytes: number[] = [];
  for (let i = 1; i < ref.length;) {
    if (ref[i] === "%" && /^[0-9A-Fa-f]{2}$/.test(ref.slice(i + 1, i + 3))) {
      bytes.push(parseInt(ref.slice(i + 1, i + 3), 16));
      i += 3;
      continue;
    }
    const char = String.fromCodePoint(ref.codePointAt(i)!);
    bytes.push(...encoder.encode(char));
    i += char.length;
  }
  return new Uint8Array(bytes);
}

/**
 * The path as the host shows it: an exact form decoded with every invalid
 * UTF-8 sequence as U+FFFD; any other text as it is.
 */
export function shownPath(ref: string): string {
  return isExactForm(ref) ? new TextDecoder("utf-8").decode(refBytes(ref)) : ref;
}
