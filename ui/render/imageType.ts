// The page's twin of the host's image sniffing, for images the browser source
// reads itself: what a file's first bytes say it is, whatever its name.

/** Bytes that tell every binary format apart. */
export const MAGIC_BYTES = 64;
/** An SVG's root element must start within this many bytes. */
export const SVG_HEAD_BYTES = 4096;

function startsWith(b: Uint8Array, prefix: readonly number[], at = 0): boolean {
  return b.length >= at + prefix.length && prefix.every((x, i) => b[at + i] === x);
}

const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0));

function be32(b: Uint8Array, at: number): number {
  return ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
}

function le32(b: Uint8Array, at: number): number {
  return (b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24)) >>> 0;
}

function isAvif(b: Uint8Array): boolean {
  if (b.length < 16 || !startsWith(b, ascii("ftyp"), 4)) return false;
  const box = Math.min(be32(b, 0), b.length);
  const brand = (at: number) =>
    startsWith(b, ascii("avif"), at) || startsWith(b, ascii("avis"), at);
  if (brand(8)) return true;
  for (let at = 16; at + 4 <= box; at += 4) if (brand(at)) return true;
  return false;
}

const BMP_HEADERS = new Set([12, 40, 52, 56, 64, 108, 124]);

function sniffBinary(b: Uint8Array): string | null {
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return "image/png";
  if (startsWith(b, [0xff, 0xd8, 0xff])) return "image/jpeg";
  if (startsWith(b, ascii("GIF87a")) || startsWith(b, ascii("GIF89a"))) return "image/gif";
  if (startsWith(b, ascii("RIFF")) && startsWith(b, ascii("WEBP"), 8)) return "image/webp";
  if (isAvif(b)) return "image/avif";
  if (b.length >= 18 && startsWith(b, ascii("BM")) && BMP_HEADERS.has(le32(b, 14))) {
    return "image/bmp";
  }
  if (b.length >= 22 && startsWith(b, [0, 0, 1, 0]) && (b[4]! | (b[5]! << 8)) > 0 && b[9] === 0) {
    return "image/x-icon";
  }
  return null;
}

/** Markup whose root element is <svg>, after a declaration, comments and a doctype. */
function isSvg(text: string): boolean {
  let s = text.replace(/^\uFEFF/, "");
  for (;;) {
    s = s.replace(/^[ \t\r\n]+/, "");
    let end = -1;
    if (s.startsWith("<?")) {
      end = s.indexOf("?>");
      if (end >= 0) end += 2;
    } else if (s.startsWith("<!--")) {
      end = s.indexOf("-->", 4);
      if (end >= 0) end += 3;
    } else if (/^<!doctype/i.test(s)) {
      const m = /^[^[>]*(?:\[[^\]]*\][^>]*)?>/.exec(s);
      end = m ? m[0].length : -1;
    } else {
      break;
    }
    if (end < 0) return false;
    s = s.slice(end);
  }
  return /^<svg[ \t\r\n>/]/.test(s);
}

/**
 * Whether SVG markup declares entities of its own: a doctype with an internal
 * subset, or an entity declaration anywhere. A few hundred bytes of nested
 * entities expand to gigabytes in the engine's XML parser, which holds the
 * page meanwhile; no drawing needs them, so such an SVG is never shown.
 */
export function declaresEntities(markup: string): boolean {
  return /<!ENTITY|<!DOCTYPE[^[>]*\[/i.test(markup);
}

/**
 * The content of a `data:` address, a character per byte (base64 decoded,
 * percent escapes undone), or null when it has no content or bad base64.
 */
export function dataContent(address: string): string | null {
  const comma = address.indexOf(",");
  if (!/^data:/i.test(address) || comma < 0) return null;
  const body = address.slice(comma + 1);
  if (/;[ \t]*base64[ \t]*$/i.test(address.slice(5, comma))) {
    try {
      return atob(body.replace(/[ \t\r\n\f]+/g, ""));
    } catch {
      return null;
    }
  }
  return body.replace(/%([0-9a-f]{2})/gi, (_, hex: string) =>
    String.fromCharCode(parseInt(hex, 16)),
  );
}

/** Whether the image at the `data:` address is an SVG that declares entities (see declaresEntities). */
export function refusedDataImage(address: string): boolean {
  const content = dataContent(address);
  return content !== null && declaresEntities(content);
}

/** The media type of the image whose content begins with `head` (up to SVG_HEAD_BYTES), or null. */
export function sniffImageType(head: Uint8Array): string | null {
  const binary = sniffBinary(head);
  if (binary) return binary;
  const text = new TextDecoder("utf-8").decode(head.subarray(0, SVG_HEAD_BYTES));
  return isSvg(text) ? "image/svg+xml" : null;
}
