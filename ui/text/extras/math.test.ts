import { describe, expect, it } from "vitest";
import { FORMULA_ELEMENTS, FORMULA_LIMIT, typeset } from "./math";

describe("typeset", () => {
  const tooLong = `Formula not typeset: longer than ${FORMULA_LIMIT} characters.`;
  const tooMany = `Formula not typeset: more than ${FORMULA_ELEMENTS} parts to lay out.`;
  // A formula, display mode, and the message it shows as source with (null: typeset).
  it.each([
    ["a short formula", "x^2", false, null],
    ["a source at the limit", "\\text{" + "x".repeat(FORMULA_LIMIT - 7) + "}", true, null],
    ["letters just within the parts' limit", "x".repeat(FORMULA_ELEMENTS - 10), false, null],
    ["one character past it", "\\text{" + "x".repeat(FORMULA_LIMIT - 6) + "}", true, tooLong],
    ["100,000 letters inline", "x".repeat(100_000), false, tooLong],
    // Short to write, but thousands of cells to lay out.
    [
      "a large matrix",
      "\\begin{matrix}" + "a&".repeat(40).concat("a\\\\").repeat(40) + "\\end{matrix}",
      true,
      tooMany,
    ],
  ])("%s", (_name, tex, display, why) => {
    const html = typeset(tex, display);
    if (why === null) {
      expect(html).toContain("<math");
      return;
    }
    expect(html).not.toContain("<math");
    const span = document.createElement("div");
    span.innerHTML = html;
    const shown = span.querySelector("span.katex-error")!;
    expect(shown.getAttribute("title")).toBe(why);
    expect(shown.textContent).toBe(tex);
  });

  it("escapes the source it shows", () => {
    const html = typeset("<b>&" + "x".repeat(FORMULA_LIMIT) + '"', false);
    expect(html).toContain("&lt;b&gt;&amp;x");
    expect(html).not.toContain("<b>");
  });
});
