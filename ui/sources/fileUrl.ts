// Host paths as file: URLs and back: a document's path (its exact form where
// its bytes are not UTF-8, see exactPath) becomes the URL its relative
// addresses resolve against, and a resolved URL becomes a path the host takes.
import { refBytes } from "./exactPath";

const encoder = new TextEncoder();

/** Bytes a URL's path may hold as they are: unreserved, sub-delimiters, ":", "@" and "/". */
const PLAIN = /[A-Za-z0-9\-._~!$&'()*+,;=:@/]/;

function hex(byte: number): string {
  return "%" + byte.toString(16).toUpperCase().padStart(2, "0");
}

/** The absolute path `ref` names as a file: URL, every other byte percent-encoded. */
export function fileUrlOf(ref: string): string {
  let path = "";
  for (const byte of refBytes(ref)) {
    const char = String.fromCharCode(byte);
    path += byte < 0x80 && PLAIN.test(char) ? char : hex(byte);
  }
  return "file://" + path;
}

/** The bytes of a URL's path: escapes decoded, everything else as UTF-8. */
export function urlPathBytes(url: URL): Uint8Array {
  const path = url.pathname;
  const bytes: number[] = [];
  for (let i = 0; i < path.length;) {
    if (path[i] === "%" && /^[0-9A-Fa-f]{2}$/.test(path.slice(i + 1, i + 3))) {
      bytes.push(parseInt(path.slice(i + 1, i + 3), 16));
      i += 3;
      continue;
    }
    const char = String.fromCodePoint(path.codePointAt(i)!);
    bytes.push(...encoder.encode(char));
    i += char.length;
  }
  return new Uint8Array(bytes);
}

/** The length of the valid UTF-8 sequence at `i` of `b`, or 0 when none starts there. */
function sequenceAt(b: Uint8Array, i: number): number {
  const x = b[i]!;
  const cont = (k: number, lo = 0x80, hi = 0xbf) => {
    const c = b[i + k];
    return c !== undefined && c >= lo && c <= hi;
  };
  if (x < 0x80) return 1;
  if (x >= 0xc2 && x <= 0xdf) return cont(1) ? 2 : 0;
  if (x === 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
  if (x === 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;
  if (x >= 0xe1 && x <= 0xef) return cont(1) && cont(2) ? 3 : 0;
  if (x === 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (x === 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
  if (x >= 0xf1 && x <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

const decoder = new TextDecoder("utf-8");

/**
 * The host's name for the path `bytes`: the path itself when it is UTF-8,
 * else its exact form (valid sequences kept except "%", which becomes "%25",
 * and each byte of an invalid one as "%XX"), the same text the host makes.
 */
export function refOfBytes(bytes: Uint8Array): string {
  let out = "";
  let exact = false;
  for (let i = 0; i < bytes.length;) {
    const n = sequenceAt(bytes, i);
    if (n === 0) {
      exact = true;
      out += hex(bytes[i]!);
      i += 1;
      continue;
    }
    const text = decoder.decode(bytes.subarray(i, i + n));
    out += text === "%" ? "%25" : text;
    i += n;
  }
  return exact ? "\0" + out : decoder.decode(bytes);
}

/** The host's name for the path of the file: URL `url`. */
export function refOfFileUrl(url: URL): string {
  return refOfBytes(urlPathBytes(url));
}
