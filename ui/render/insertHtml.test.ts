import { describe, expect, it } from "vitest";
import { insertHtml, type Scheduler } from "./insertHtml";

const FROM = 4096;

/** A scheduler the test steps frame by frame. */
function manualFrames() {
  const queue: (() => void)[] = [];
  const scheduler: Scheduler = {
    next: (fn) => {
      queue.push(fn);
      return fn;
    },
    cancel: (h) => {
      const i = queue.indexOf(h as () => void);
      if (i >= 0) queue.splice(i, 1);
    },
  };
  const frame = () => queue.shift()?.();
  return { scheduler, queue, frame };
}

/** HTML over the progressive threshold: many top-level blocks, one raw block wrapping others. */
function bigHtml(): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < FROM + 2000; i++) {
    const part =
      i === 10
        ? '<div class="wrap">\n<p>inside</p>\n<ul>\n<li>item</li>\n</ul>\n</div>\n'
        : `<p>para ${i} &amp; <em>more</em></p>\n<pre><code>x &lt; ${i}</code></pre>\n`;
    parts.push(part);
    size += part.length;
  }
  parts.push("<h2>after</h2>\n<table><tbody><tr><td>cell</td></tr></tbody></table>\n");
  return parts.join("");
}

describe("insertHtml", () => {
  it("puts small HTML in at once", () => {
    const target = document.createElement("article");
    target.innerHTML = "<p>old</p>";
    const { scheduler, queue } = manualFrames();
    insertHtml(target, "<h1>new</h1>\n<p>text</p>", {
      scheduler,
      from: FROM,
      sliceMs: 0,
      batch: 32,
    });
    expect(target.innerHTML).toBe("<h1>new</h1>\n<p>text</p>");
    expect(queue).toHaveLength(0);
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });

  it("moves large HTML in over frames and ends with the same DOM as one parse", () => {
    const html = bigHtml();
    const reference = document.createElement("article");
    reference.innerHTML = html;
    const target = document.createElement("article");
    const { scheduler, queue, frame } = manualFrames();
    insertHtml(target, html, { scheduler, from: FROM, sliceMs: 0, batch: 32, growth: 0 });
    expect(target.getAttribute("aria-busy")).toBe("true");
    expect(target.childNodes.length).toBeLessThan(reference.childNodes.length);
    expect(target.childNodes.length).toBe(32);
    let frames = 0;
    while (queue.length) {
      frame();
      frames++;
    }
    expect(frames).toBe(Math.ceil(reference.childNodes.length / 32) - 1);
    expect(target.innerHTML).toBe(reference.innerHTML);
    expect(target.querySelector("div.wrap > p")).not.toBeNull();
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });

  it("grows its batches with the nodes already in, up to the cap", () => {
    const html = bigHtml();
    const reference = document.createElement("article");
    reference.innerHTML = html;
    const total = reference.childNodes.length;
    const target = document.createElement("article");
    const { scheduler, queue, frame } = manualFrames();
    insertHtml(target, html, {
      scheduler,
      from: FROM,
      sliceMs: 0,
      batch: 32,
      growth: 0.5,
      maxBatch: 100,
    });
    const counts = [target.childNodes.length];
    while (queue.length) {
      frame();
      counts.push(target.childNodes.length);
    }
    // 32 at first, then half of what is in, never more than 100 at a time.
    const expected = [32, 64, 96, 144, 216];
    while (expected.at(-1)! < total) expected.push(Math.min(total, expected.at(-1)! + 100));
    expect(total).toBeGreaterThan(316);
    expect(counts).toEqual(expected);
    expect(target.innerHTML).toBe(reference.innerHTML);
  });

  it("stops moving when cancelled, and a new insertion replaces what is there", () => {
    const target = document.createElement("article");
    const { scheduler, queue, frame } = manualFrames();
    const stop = insertHtml(target, bigHtml(), {
      scheduler,
      from: FROM,
      sliceMs: 0,
      batch: 32,
      growth: 0,
    });
    frame();
    stop();
    expect(queue).toHaveLength(0);
    insertHtml(target, "<p>next</p>", { scheduler, from: FROM, sliceMs: 0, batch: 32, growth: 0 });
    expect(target.innerHTML).toBe("<p>next</p>");
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });
});
