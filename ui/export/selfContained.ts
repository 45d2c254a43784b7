// An export that stands on its own: local images embedded as data: addresses
// (up to a limit in all), links to other files written relative to where the
// export goes, and in-document links to the export's own heading ids. An SVG
// that declares entities is left out as the page leaves it out, wherever it
// comes from: the browser that opens the export would expand them too.
import { declaresEntities, refusedDataImage } from "../render/imageType";
import { REFUSED_IMAGE } from "../render/images";
import { parseSrcset, srcsetText, type SrcsetCandidate } from "../render/srcset";
import { NAMED_PREFIX } from "../render/sanitize";

/** Embedded images past this many bytes in all stay links to their files. */
export const EMBED_LIMIT = 25 * 1024 * 1024;

export interface SelfContainedOptions {
  /** The document's place as a file: URL; null when it has none (its addresses stay as written). */
  readonly base: string | null;
  /** Where the export goes as a file: URL; null when unknown (addresses stay relative to the document). */
  readonly to: string | null;
  /** A local image's bytes and type (a file: URL); null when it is no image. */
  readonly data: ((url: URL) => Promise<Blob | null>) | null;
  /** The most bytes embedded in all; EMBED_LIMIT by default. */
  readonly limit?: number;
}

export interface SelfContained {
  readonly html: string;
  /** Images left as links because the limit was reached. */
  readonly linked: number;
}

/**
 * `to` as an address relative to the folder of `from` (both file: URLs),
 * fragment kept. Both paths are kept as their escaped segments.
 */
export function relativeAddress(from: string, to: URL): string {
  const fromDirs = new URL(from).pathname.split("/").slice(1, -1);
  const toParts = to.pathname.split("/").slice(1);
  let common = 0;
  while (
    common < fromDirs.length &&
    common < toParts.length - 1 &&
    fromDirs[common] === toParts[common]
  ) {
    common++;
  }
  const up = "../".repeat(fromDirs.length - common);
  let path = up + toParts.slice(common).join("/");
  // A first segment holding ":" would read as a scheme.
  if (!up && /^[^/]*:/.test(path)) path = "./" + path;
  return path + to.hash;
}

function asDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(blob);
  });
}

/** A local file the address names, resolved against the document's place; null for anything else. */
function localUrl(address: string, base: string | null): URL | null {
  if (base === null || /^(?:data|https?|mailto):/i.test(address.trim())) return null;
  if (address.startsWith("#")) return null;
  try {
    const url = new URL(address, base);
    return url.protocol === "file:" && url.host === "" ? url : null;
  } catch {
    return null;
  }
}

/**
 * The export's body made to stand on its own (see the file comment). Images
 * are embedded in document order until `limit` bytes; the rest, like links to
 * other local files, are written relative to `to`.
 */
export async function selfContained(
  body: string,
  { base, to, data, limit = EMBED_LIMIT }: SelfContainedOptions,
): Promise<SelfContained> {
  const box = document.createElement("template");
  box.innerHTML = body;
  const root = box.content;
  const place = (url: URL, written: string) => (to === null ? written : relativeAddress(to, url));

  for (const link of root.querySelectorAll("a[href]")) {
    const href = link.getAttribute("href")!;
    // The export's headings carry plain slugs: the page's prefixed form finds them too.
    if (href.startsWith("#" + NAMED_PREFIX)) {
      link.setAttribute("href", "#" + href.slice(1 + NAMED_PREFIX.length));
      continue;
    }
    const url = localUrl(href, base);
    if (url) link.setAttribute("href", place(url, href));
  }

  let used = 0;
  let linked = 0;
  const embedded = new Map<string, string | null>();
  /** The address an image gets in the export; null for one that is refused. */
  const embed = async (address: string): Promise<string | null> => {
    const trimmed = address.trim();
    if (/^data:/i.test(trimmed)) return refusedDataImage(trimmed) ? null : address;
    const url = localUrl(address, base);
    if (!url) return address;
    url.hash = "";
    url.search = "";
    const blob = data ? await data(url).catch(() => null) : null;
    if (blob?.type === "image/svg+xml" && declaresEntities(await blob.text().catch(() => "")))
      return null;
    if (blob && used + blob.size <= limit) {
      used += blob.size;
      if (!embedded.has(url.href)) embedded.set(url.href, await asDataUrl(blob).catch(() => null));
      const inline = embedded.get(url.href);
      if (inline) return inline;
    } else if (blob) {
      linked++;
    }
    return place(url, address);
  };

  for (const el of root.querySelectorAll("img[src], img[srcset], source[srcset]")) {
    const src = el.getAttribute("src");
    if (src !== null && el.localName === "img") {
      const address = await embed(src);
      if (address !== null) {
        el.setAttribute("src", address);
      } else {
        el.removeAttribute("src");
        el.setAttribute("title", REFUSED_IMAGE);
        if (!el.getAttribute("alt")) el.setAttribute("alt", "image");
      }
    }
    const srcset = el.getAttribute("srcset");
    if (srcset === null) continue;
    const parsed = parseSrcset(srcset);
    const candidates: SrcsetCandidate[] = [];
    for (const c of parsed ?? []) {
      const address = await embed(c.address);
      if (address !== null) candidates.push({ address, descriptor: c.descriptor });
    }
    if (candidates.length > 0) el.setAttribute("srcset", srcsetText(candidates));
    else el.removeAttribute("srcset");
  }
  return { html: box.innerHTML, linked };
}
