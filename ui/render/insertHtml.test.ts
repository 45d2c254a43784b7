import { describe, expect, it } from "vitest";
import { insertHtml, insertText, type Scheduler } from "./insertHtml";
import { renderPlain } from "../text/plain";
import { sanitizeChildren } from "./sanitize";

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

describe("insertHtml under a layout budget", () => {
  const budget = { pieceCost: 2000, leafCost: 8000, tableCells: 600 };
  const rows = (n: number, cols = 3) =>
    Array.from(
      { length: n },
      (_, r) =>
        `<tr>${Array.from({ length: cols }, (_, c) => `<td>r${r} c${c}</td>`).join("")}</tr>`,
    ).join("\n");
  const items = (n: number) => Array.from({ length: n }, (_, i) => `<li>item ${i}</li>`).join("\n");

  /** Inserts `html` frame by frame; answers the target, the frames taken and what was told. */
  function run(html: string) {
    const target = document.createElement("article");
    const { scheduler, queue, frame } = manualFrames();
    const shares: number[] = [];
    let plain = 0;
    insertHtml(target, html, {
      scheduler,
      from: FROM,
      sliceMs: 0,
      batch: 16,
      growth: 0,
      budget,
      chunkedFrom: 1000,
      chunk: 400,
      longest: 800,
      onProgress: (share) => shares.push(share),
      onPlain: () => plain++,
    });
    const first = target.cloneNode(true) as HTMLElement;
    let frames = 0;
    while (queue.length) {
      frame();
      frames++;
    }
    return { target, first, frames, shares, plain };
  }

  /** One parse of `html`, sanitized as a whole: what the article must end with. */
  function reference(html: string): string {
    const div = document.createElement("div");
    div.innerHTML = html;
    sanitizeChildren(div);
    return div.innerHTML;
  }

  it.each([
    ["a long list", `<p>before</p>\n<ul>\n${items(400)}\n</ul>\n<p>after</p>\n`, "ul > li"],
    [
      "a long table",
      `<table>\n<thead>\n<tr><th>a</th><th>b</th><th>c</th></tr>\n</thead>\n<tbody>\n${rows(150)}\n</tbody>\n</table>\n`,
      "tbody > tr",
    ],
    ["a list in a quote", `<blockquote>\n<ol>\n${items(300)}\n</ol>\n</blockquote>\n`, "ol > li"],
  ])(
    "moves %s in a batch of its children at a time, ending with one parse's DOM",
    (_, html, part) => {
      const { target, first, frames, shares, plain } = run(html);
      const all = document.createElement("div");
      all.innerHTML = html;
      const total = all.querySelectorAll(part).length;
      expect(first.querySelectorAll(part).length).toBeLessThan(total);
      expect(frames).toBeGreaterThan(3);
      expect(target.innerHTML).toBe(reference(html));
      expect(target.querySelectorAll(part)).toHaveLength(total);
      expect(plain).toBe(0);
      // The share in grows frame by frame and ends at 1.
      expect(shares.at(-1)).toBe(1);
      expect(shares.every((s) => s >= 0 && s <= 1)).toBe(true);
      expect(shares.filter((s) => s > 0 && s < 1).length).toBeGreaterThan(2);
      expect(shares).toEqual([...shares].sort((a, b) => a - b));
      expect(target.hasAttribute("aria-busy")).toBe(false);
    },
  );

  it.each([
    ["a paragraph", `<p>${"word <em>stress</em> ".repeat(700)}</p>`, "word stress ".repeat(700)],
    ["a table with too many cells", `<table><tbody>${rows(300, 3)}</tbody></table>`, null],
    [
      "a table with a row too wide",
      `<table><thead><tr>${"<th>h</th>".repeat(300)}</tr></thead></table>`,
      `| ${Array(300).fill("h").join(" | ")} |\n`,
    ],
    [
      "a code block with a line too long",
      `<pre><code class="language-txt">${"x".repeat(9000)}\nshort\n</code></pre>`,
      `${"x".repeat(9000)}\nshort\n`,
    ],
  ])("shows %s too large to lay out as plain text, and says so", (_, html, text) => {
    const { target, plain } = run(`<h1>title</h1>\n${html}\n<p>after</p>\n`);
    const pre = target.querySelector("pre.ivrel-plain");
    expect(pre).not.toBeNull();
    if (text !== null) expect(pre!.textContent).toBe(text);
    else expect(pre!.textContent!.split("\n")[1]).toBe("| r1 c0 | r1 c1 | r1 c2 |");
    expect(target.querySelector("table, em")).toBeNull();
    expect(target.querySelector("h1")?.textContent).toBe("title");
    expect(target.lastElementChild?.textContent).toBe("after");
    expect(plain).toBe(1);
  });

  it("says so once for several parts shown as plain text", () => {
    const huge = `<p>${"w ".repeat(5000)}</p>\n`;
    expect(run(huge + huge + huge).plain).toBe(1);
  });

  it("sanitizes what goes in by parts as it would the whole", () => {
    const html = [
      `<table onclick="alert(1)" id="t">\n<tbody>\n${rows(100)}\n`,
      `<tr><td><img src="x" onerror="alert(2)"><a href="javascript:alert(3)">x</a></td></tr>\n`,
      `</tbody>\n</table>\n`,
      // A tag the sanitizer drops, keeping its content.
      `<section>\n${Array.from({ length: 200 }, (_, i) => `<p>in section ${i}</p>`).join("\n")}\n</section>\n`,
      // Dropped with its content: nothing of it shows, not even as text.
      `<style>${"p { color: red }\n".repeat(600)}</style>\n`,
      `<p>end</p>\n`,
    ].join("");
    const { target, plain } = run(html);
    expect(target.innerHTML).toBe(reference(html));
    expect(target.innerHTML).not.toMatch(/onclick|onerror|javascript|<section|color: red/);
    expect(target.querySelectorAll("tr")).toHaveLength(101);
    expect(target.querySelector("table")?.id).toBe("user-content-t");
    expect(plain).toBe(0);
  });

  it("puts a long code block's text in its code element a block of lines at a time", () => {
    const text = Array.from({ length: 300 }, (_, i) => `let line${i} = ${i};\n`).join("");
    const html = `<pre><code class="language-js">${text}</code></pre>\n`;
    const { target, frames, plain } = run(html);
    const code = target.querySelector("pre > code.language-js")!;
    expect(frames).toBeGreaterThan(3);
    expect(code.children.length).toBeGreaterThan(3);
    expect([...code.children].every((c) => c.matches("div.text-chunk:not([data-cont])"))).toBe(
      true,
    );
    expect(code.textContent).toBe(text);
    expect(plain).toBe(0);
  });

  it("cuts a long line of plain text into pieces that go on with it", () => {
    const line = "lorem ipsum ".repeat(500);
    const { target } = run(renderPlain(line + "\nend\n"));
    const pre = target.querySelector("pre.ivrel-plain")!;
    const pieces = [...pre.children];
    expect(pieces.length).toBeGreaterThan(4);
    // A piece that ends inside the line says so; the one that ends it does not.
    const ends = (p: Element, i: number) =>
      i === pieces.length - 1 || p.textContent!.endsWith("\n");
    expect(pieces.map((p, i) => p.hasAttribute("data-cont") === !ends(p, i))).not.toContain(false);
    expect(pieces.filter((p) => p.hasAttribute("data-cont")).length).toBeGreaterThan(4);
    expect(pre.textContent).toBe(line + "\nend\n");
  });
});
