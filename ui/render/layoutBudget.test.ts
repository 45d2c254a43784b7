import { describe, expect, it } from "vitest";
import { SCROLLING_BLOCKS, wrapsBlocks } from "./layoutBudget";

describe("wrapsBlocks", () => {
  const blocks = (n: number) => "<pre><code>x\n</code></pre>\n<p>t</p>\n".repeat(n);
  it.each([
    ["no blocks", "<p>prose</p>", false],
    ["blocks up to the limit", blocks(SCROLLING_BLOCKS), false],
    ["one block more", blocks(SCROLLING_BLOCKS + 1), true],
    [
      "plain and diagram blocks count too",
      '<pre class="mermaid">g</pre>'.repeat(SCROLLING_BLOCKS + 1),
      true,
    ],
  ])("%s", (_name, html, wraps) => {
    expect(wrapsBlocks(html)).toBe(wraps);
  });
});
