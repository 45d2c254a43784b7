// What a document's HTML goes through on its way into the page or an export:
// the sanitizer, then ids for its headings by the code-hosting sites' slug
// rules, so "#installation" finds "## Installation" in both.
import GithubSlugger from "github-slugger";
import { prepareImages, type ImagePolicy } from "./images";
import { NAMED_PREFIX, sanitizeChildren, sanitizeForExport } from "./sanitize";

const HEADINGS = "h1, h2, h3, h4, h5, h6";

/**
 * A heading's text as its slug is made from: as it stands, since the sites'
 * rule turns each space into a "-" ("Version 0.3  (2012)" is
 * "version-03--2012").
 */
export function headingText(heading: Element): string {
  return heading.textContent ?? "";
}

/**
 * Gives each heading of `root` without an id `prefix` + its slug. Every
 * heading counts for the numbering of repeats ("install", "install-1"), one
 * with an id of its own too, so the ids match the rendered document's outline.
 */
export function giveHeadingIds(root: ParentNode, slugger: GithubSlugger, prefix: string): void {
  for (const heading of root.querySelectorAll(HEADINGS)) {
    const slug = slugger.slug(headingText(heading));
    if (!heading.id) heading.id = prefix + slug;
  }
}

/**
 * The step for one insertion of a document into the page, batch by batch: each
 * batch sanitized, its headings given prefixed ids, repeats numbered across
 * batches, `extended` for a document of the extended renderer, and with
 * `images` its images pointed where that policy says.
 */
export function viewPreparer(
  extended = false,
  images?: ImagePolicy,
): (container: HTMLElement) => void {
  const slugger = new GithubSlugger();
  return (container) => {
    sanitizeChildren(container, extended);
    giveHeadingIds(container, slugger, NAMED_PREFIX);
    if (images) prepareImages(container, images);
  };
}

/** A document's HTML as an export carries it: sanitized, headings with their plain slugs. */
export function prepareForExport(html: string, extended = false): string {
  const box = document.createElement("div");
  box.innerHTML = sanitizeForExport(html, extended);
  giveHeadingIds(box, new GithubSlugger(), "");
  return box.innerHTML;
}
