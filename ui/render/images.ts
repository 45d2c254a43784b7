// What a document's images show in the page: local images through the
// document source (relative ones resolved against the document's place),
// web images only when the reader allows them, and a placeholder with the
// image's alternative text for everything else.
import { refusedDataImage } from "./imageType";
import { parseSrcset, srcsetText, type SrcsetCandidate } from "./srcset";

/** How the images of one document are shown. */
export interface ImagePolicy {
  /** The document's place as a file: URL, against which relative addresses resolve; null when it has none. */
  readonly base: string | null;
  /**
   * What the page loads for the local image at `url` (a file: URL): an
   * address now, one later, or null for the placeholder.
   */
  local(url: URL): string | null | Promise<string | null>;
  /** What the page loads for the web image `url`, or null while it is blocked. */
  remote(url: URL): string | null;
}

/**
 * Why an image shows its placeholder: a blocked web image, a local one that
 * is not there, or one the page refuses to draw (an SVG that declares entities).
 */
export type Placeholder = "remote" | "missing" | "refused";

/** What a refused image's placeholder says, as its tooltip. */
export const REFUSED_IMAGE =
  "Not shown: this SVG declares entities, which could expand without end.";

/** The attribute that marks a placeholder; its value is a `Placeholder`. */
export const PLACEHOLDER = "data-placeholder";
/** Where a blocked web image keeps its addresses, to load them later. */
const HELD_SRC = "data-held-src";
const HELD_SRCSET = "data-held-srcset";

const WEB = /^https?:/i;

type Target =
  | { readonly kind: "load"; readonly address: string | Promise<string | null> }
  | { readonly kind: "blocked" }
  | { readonly kind: "missing" }
  | { readonly kind: "refused" };

/** What one address becomes under `policy`. */
export function imageTarget(address: string, policy: ImagePolicy): Target {
  const trimmed = address.trim();
  if (/^data:/i.test(trimmed))
    return refusedDataImage(trimmed) ? { kind: "refused" } : { kind: "load", address: trimmed };
  if (WEB.test(trimmed)) {
    let url: URL;
    try {
      url = new URL(trimmed);
    } catch {
      return { kind: "missing" };
    }
    const remote = policy.remote(url);
    return remote === null ? { kind: "blocked" } : { kind: "load", address: remote };
  }
  if (policy.base === null) return { kind: "missing" };
  let url: URL;
  try {
    url = new URL(trimmed, policy.base);
  } catch {
    return { kind: "missing" };
  }
  // Another scheme, or a file on another machine ("//host/x"): nothing the page may show.
  if (url.protocol !== "file:" || url.host !== "") return { kind: "missing" };
  url.hash = "";
  url.search = "";
  const local = policy.local(url);
  return local === null ? { kind: "missing" } : { kind: "load", address: local };
}

/**
 * Points `el` at `value` as its `src` or `srcset`, so that the engine asks
 * for it once. The page prepares a document's nodes in an inert document and
 * moves them in at once (insertHtml.ts); an image that has its address there
 * is asked for twice, as it moves into the page and again as it is put in, so
 * such an image gets its address just after the move, and none meanwhile.
 */
function point(el: Element, name: "src" | "srcset", value: string): void {
  if (el.ownerDocument.defaultView) {
    el.setAttribute(name, value);
    return;
  }
  el.removeAttribute(name);
  queueMicrotask(() => el.setAttribute(name, value));
}

function markPlaceholder(img: Element, why: Placeholder, address: string | null): void {
  img.removeAttribute("src");
  img.removeAttribute("srcset");
  img.setAttribute(PLACEHOLDER, why);
  if (why === "refused") img.setAttribute("title", REFUSED_IMAGE);
  // The placeholder shows the alternative text; one without any names its file.
  if (!img.getAttribute("alt")) {
    const name = (address ?? "").split(/[?#]/)[0]!.split("/").pop() ?? "";
    img.setAttribute("alt", name || "image");
  }
}

/**
 * Rewrites the `srcset` of `el`: each candidate loaded, or left out, read
 * and written as the engine reads it; a list it cannot read whole is left
 * out whole. Answers whether a web image was held back and whether any
 * candidate is kept.
 */
function rewriteSrcset(el: Element, policy: ImagePolicy): { blocked: boolean; kept: boolean } {
  const srcset = el.getAttribute("srcset");
  if (srcset === null) return { blocked: false, kept: false };
  const candidates = parseSrcset(srcset);
  if (candidates === null) {
    el.removeAttribute("srcset");
    return { blocked: false, kept: false };
  }
  let blocked = false;
  const now: SrcsetCandidate[] = [];
  const later: Promise<SrcsetCandidate | null>[] = [];
  for (const c of candidates) {
    const target = imageTarget(c.address, policy);
    if (target.kind === "blocked") blocked = true;
    if (target.kind !== "load") continue;
    const { address } = target;
    if (typeof address === "string") now.push({ address, descriptor: c.descriptor });
    else
      later.push(
        address.then((a) => (a === null ? null : { address: a, descriptor: c.descriptor })),
      );
  }
  if (blocked && !el.hasAttribute(HELD_SRCSET)) el.setAttribute(HELD_SRCSET, srcset);
  if (later.length === 0) {
    if (now.length > 0) point(el, "srcset", srcsetText(now));
    else el.removeAttribute("srcset");
    return { blocked, kept: now.length > 0 };
  }
  // Addresses that come later go in together, with those known now.
  el.removeAttribute("srcset");
  void Promise.all(later).then((found) => {
    const all = [...now, ...found.filter((c): c is SrcsetCandidate => c !== null)];
    if (all.length > 0) el.setAttribute("srcset", srcsetText(all));
  });
  return { blocked, kept: true };
}

/** Rewrites one `img` or `source` of a document under `policy`. */
function rewrite(el: Element, policy: ImagePolicy): void {
  const set = rewriteSrcset(el, policy);
  if (el.localName !== "img") return;
  const src = el.getAttribute("src");
  if (src === null) {
    if (!set.kept) markPlaceholder(el, set.blocked ? "remote" : "missing", null);
    return;
  }
  const target = imageTarget(src, policy);
  if (target.kind === "load" && typeof target.address === "string") {
    point(el, "src", target.address);
    el.removeAttribute(PLACEHOLDER);
    return;
  }
  if (target.kind === "blocked") el.setAttribute(HELD_SRC, src);
  if (target.kind !== "load") {
    // A candidate of its own srcset may still show.
    if (set.kept) el.removeAttribute("src");
    else markPlaceholder(el, target.kind === "blocked" ? "remote" : target.kind, src);
    return;
  }
  el.removeAttribute("src");
  void Promise.resolve(target.address).then((address) => {
    if (address !== null) el.setAttribute("src", address);
    else if (!el.hasAttribute("srcset")) markPlaceholder(el, "missing", src);
  });
}

/**
 * Points every `img` and `picture` `source` in `root` where `policy` says,
 * in place. Blocked web images keep their addresses for `loadHeldImages`.
 * Runs on a document's HTML after the sanitizer.
 */
export function prepareImages(root: ParentNode, policy: ImagePolicy): void {
  for (const el of root.querySelectorAll("img, source")) rewrite(el, policy);
}

/** Points the blocked web images of `root` where `policy` says now (after "Load"). */
export function loadHeldImages(root: ParentNode, policy: ImagePolicy): void {
  for (const el of root.querySelectorAll(`[${HELD_SRC}], [${HELD_SRCSET}]`)) {
    const src = el.getAttribute(HELD_SRC);
    const srcset = el.getAttribute(HELD_SRCSET);
    if (src !== null) el.setAttribute("src", src);
    if (srcset !== null) el.setAttribute("srcset", srcset);
    el.removeAttribute(HELD_SRC);
    el.removeAttribute(HELD_SRCSET);
    el.removeAttribute(PLACEHOLDER);
    rewrite(el, policy);
  }
}

/** Marks an image that failed to load (missing, not an image) as a placeholder. */
export function markFailedImage(img: HTMLImageElement): void {
  if (img.hasAttribute(PLACEHOLDER)) return;
  markPlaceholder(img, "missing", img.getAttribute("src"));
}

/** Whether any of a document's image addresses is a web one. */
export function hasWebImages(addresses: readonly string[]): boolean {
  return addresses.some((address) => WEB.test(address.trim()));
}
