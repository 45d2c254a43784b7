// @vitest-environment node
import { decodeHTMLAttribute } from "entities";
import { describe, expect, it } from "vitest";
import { pageAddress } from "./trustMarks";

/** What the page reads back of the address marked writes for `href`, the long way. */
function readBack(href: string): string | null {
  try {
    return decodeHTMLAttribute(encodeURI(href).replace(/%25/g, "%"));
  } catch {
    return null;
  }
}

describe("pageAddress", () => {
  it("reads every address as the page reads it back", () => {
    const chars = [...Array.from({ length: 128 }, (_, c) => String.fromCharCode(c)), "é", "\u00a0"];
    const hrefs = ["https://x.y/a_b?c=d#e", "javascript:alert(1)", "&#106;s:x", "%41%2", "\ud800"];
    let seed = 5;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let n = 0; n < 5000; n++) {
      const length = Math.floor(next() * 6);
      hrefs.push(Array.from({ length }, () => chars[Math.floor(next() * chars.length)]).join(""));
    }
    for (const href of hrefs) expect(pageAddress(href), JSON.stringify(href)).toBe(readBack(href));
  });
});
