import { describe, expect, it } from "vitest";
import { insertHtml, insertText, type Scheduler } from "./insertHtml";
import { renderPlain } from "../text/plain";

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
        ? '<div align="center">\n<p>inside</p>\n<ul>\n<li>item</li>\n</ul>\n</div>\n'
        : i === 3
          ? "<h2>after</h2>\n"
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
    expect(target.innerHTML).toBe('<h1 id="user-content-new">new</h1>\n<p>text</p>');
    expect(queue).toHaveLength(0);
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });

  it("moves large HTML in over frames and ends with the same DOM as one parse", () => {
    const html = bigHtml();
    // The same HTML put in at once, prepared the same way.
    const reference = document.createElement("article");
    insertHtml(reference, html, { from: Infinity });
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
    expect(target.querySelector("div[align] > p")).not.toBeNull();
    // Headings get their ids across batches, repeats numbered.
    expect([...target.querySelectorAll("h2")].map((h) => h.id)).toEqual([
      "user-content-after",
      "user-content-after-1",
    ]);
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });

  it("grows its batches with the nodes already in, up to the cap", () => {
    const html = bigHtml();
    // The same HTML put in at once, prepared the same way.
    const reference = document.createElement("article");
    insertHtml(reference, html, { from: Infinity });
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

  it("puts a long plain text in a block of lines at a time, the same text in the end", () => {
    const text = Array.from({ length: 400 }, (_, i) => `line ${i} <x> & y\n`).join("");
    const reference = document.createElement("article");
    reference.innerHTML = renderPlain(text);
    const target = document.createElement("article");
    const { scheduler, queue, frame } = manualFrames();
    insertHtml(target, renderPlain(text), {
      scheduler,
      from: FROM,
      sliceMs: 0,
      chunkedFrom: FROM,
      chunk: 1000,
    });
    const pre = target.querySelector("pre.ivrel-plain")!;
    expect(target.children).toHaveLength(1);
    expect(pre.childNodes).toHaveLength(0);
    expect(target.getAttribute("aria-busy")).toBe("true");
    let frames = 0;
    while (queue.length) {
      frame();
      frames++;
      expect(pre.children).toHaveLength(frames);
    }
    expect(frames).toBeGreaterThan(3);
    expect([...pre.children].every((c) => c.matches("div.text-chunk"))).toBe(true);
    expect(pre.textContent).toBe(reference.textContent);
    expect(target.hasAttribute("aria-busy")).toBe(false);
  });
});

describe("insertText", () => {
  it("puts a short text in as one node", () => {
    const pre = document.createElement("pre");
    pre.innerHTML = "<div>old</div>";
    const { scheduler, queue } = manualFrames();
    insertText(pre, "a <b>\n", { scheduler, chunkedFrom: 100 });
    expect(pre.childNodes).toHaveLength(1);
    expect(pre.textContent).toBe("a <b>\n");
    expect(queue).toHaveLength(0);
    expect(pre.hasAttribute("aria-busy")).toBe(false);
  });

  it("fills with a long text a block of lines per frame, and stops when cancelled", () => {
    const text = Array.from({ length: 300 }, (_, i) => `row ${i}\r\n`).join("");
    const pre = document.createElement("pre");
    const { scheduler, queue, frame } = manualFrames();
    insertText(pre, text, { scheduler, sliceMs: 0, chunkedFrom: 100, chunk: 200 });
    expect(pre.children).toHaveLength(1);
    expect(pre.getAttribute("aria-busy")).toBe("true");
    while (queue.length) frame();
    expect(pre.children.length).toBeGreaterThan(5);
    expect(pre.textContent).toBe(text);
    expect(pre.hasAttribute("aria-busy")).toBe(false);

    const stop = insertText(pre, text.toUpperCase(), {
      scheduler,
      sliceMs: 0,
      chunkedFrom: 100,
      chunk: 200,
    });
    frame();
    stop();
    expect(queue).toHaveLength(0);
    expect(pre.children).toHaveLength(2);
    expect(text.toUpperCase().startsWith(pre.textContent ?? "-")).toBe(true);
  });
});
