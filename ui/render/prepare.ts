// What a document's HTML goes through on its way into the page or an export:
// the sanitizer, then ids for its headings by the code-hosting sites' slug
// rules, so "#installation" finds "## Installation" in both.
import GithubSlugger from "github-slugger";
import { prepareImages, type ImagePolicy } from "./images";
import { NAMED_PREFIX, sanitizeChildren, sanitizeForExport } from "./sanitize";
import { withoutMarks } from "./trustedPieces";

const HEADINGS = "h1, h2, h3, h4, h5, h6";

/** A heading's text as a reader sees it: whitespace runs as one space, trimmed. */
export function headingText(heading: Element): string {
  return (heading.textContent ?? "").replace(/\s+/g, " ").trim();
}

/**
 * Gives each heading of `root` without an id `prefix` + its slug. Every
 * heading counts for the numbering of repeats ("install", "install-1"), one
 * with an id of its own too, so the ids match the rendered document's outline.
 */
export function giveHeadingIds(root: ParentNode, slugger: GithubSlugger, prefix: string): void {
  for (const heading of root.querySelectorAll(HEADINGS)) {
    // The slug from the text as it stands: the sites' rule turns each space
    // into a "-" ("Version 0.3  (2012)" is "version-03--2012").
    const slug = slugger.slug(heading.textContent ?? "");
    if (!heading.id) heading.id = prefix + slug;
  }
}

/**
 * The time each batch of the latest insertion (or each part of the latest
 * document laid out in parts) spent in its preparation, as the page's
 * performance entries of this name: what the benchmarks read.
 */
export const PREPARE_MEASURE = "ivrel:prepare";

/**
 * The step for one insertion of a document into the page, batch by batch: each
 * batch sanitized (all of it but the children `trusted` tells), its headings
 * given prefixed ids, repeats numbered across batches, `extended` for a
 * document of the extended renderer, and with `images` its images pointed
 * where that policy says.
 */
export function viewPreparer(
  extended = false,
  images?: ImagePolicy,
): (container: HTMLElement, trusted?: (node: Node) => boolean) => void {
  const slugger = new GithubSlugger();
  performance.clearMeasures?.(PREPARE_MEASURE);
  return (container, trusted) => {
    const start = performance.now();
    sanitizeChildren(container, extended, trusted);
    giveHeadingIds(container, slugger, NAMED_PREFIX);
    if (images) prepareImages(container, images);
    performance.measure?.(PREPARE_MEASURE, { start });
  };
}

/**
 * A document's HTML as an export carries it: all of it sanitized (its trust
 * marks, given as `mark`, left out), headings with their plain slugs.
 */
export function prepareForExport(html: string, extended = false, mark?: string): string {
  // Parsed inert: an image parsed into the page's own document starts loading even detached,
  // and the export's images are judged only after this (export/selfContained.ts).
  const box = document.createElement("template");
  box.innerHTML = sanitizeForExport(withoutMarks(html, mark), extended);
  giveHeadingIds(box.content, new GithubSlugger(), "");
  return box.innerHTML;
}
