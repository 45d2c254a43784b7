import { describe, expect, it } from "vitest";
import { ATTACKS } from "./__fixtures__/attacks";
import { insertHtml } from "./insertHtml";
import {
  ALLOWED_ATTR,
  ALLOWED_TAGS,
  NAMED_PREFIX,
  sanitizeChildren,
  sanitizeForExport,
} from "./sanitize";

/** `html` as the page's article would hold it. */
function inView(html: string): HTMLElement {
  const article = document.createElement("article");
  insertHtml(article, html);
  return article;
}

describe("sanitize exports", () => {
  it("offers the page's and the export's sanitizer and its allow-lists", async () => {
    expect(Object.keys(await import("./sanitize")).sort()).toEqual([
      "ALLOWED_ATTR",
      "ALLOWED_TAGS",
      "ALLOWED_URI",
      "NAMED_PREFIX",
      "sanitizeChildren",
      "sanitizeForExport",
    ]);
    for (const never of [
      "script",
      "style",
      "iframe",
      "form",
      "object",
      "embed",
      "meta",
      "link",
      "base",
      "svg",
      "math",
    ]) {
      expect(ALLOWED_TAGS).not.toContain(never);
    }
    for (const never of ["style", "target", "onerror", "action", "formaction", "srcdoc"]) {
      expect(ALLOWED_ATTR).not.toContain(never);
    }
  });
});

describe("sanitizeChildren in the page", () => {
  it.each(ATTACKS)("%s leaves nothing that acts", (_name, html, selector) => {
    const article = inView(html);
    expect(article.querySelector(selector)).toBeNull();
    expect(article.innerHTML).not.toMatch(/javascript:|onerror|onload|ontoggle|window\.__ran/i);
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });

  it("prefixes ids and names, so none shadows the page's globals", () => {
    const before = document.createElement;
    const article = inView(
      '<form name="documentElement"></form><img name="createElement" src="a.png"><h2 id="title">T</h2><a name="location">L</a>',
    );
    document.body.append(article);
    expect(document.createElement).toBe(before);
    expect(document.documentElement).toBeInstanceOf(HTMLHtmlElement);
    expect(article.querySelector("img")?.getAttribute("name")).toBe(NAMED_PREFIX + "createElement");
    expect(article.querySelector("h2")?.id).toBe(NAMED_PREFIX + "title");
    expect(article.querySelector("a")?.getAttribute("name")).toBe(NAMED_PREFIX + "location");
    article.remove();
  });

  it("keeps what a README holds", () => {
    const article = inView(
      [
        '<p align="center"><img src="img/logo.png" alt="Logo: big" width="120" height="40"></p>',
        '<picture><source media="(prefers-color-scheme: dark)" srcset="dark.png"><img src="light.png" alt="x"></picture>',
        '<table><thead><tr><th align="right" colspan="2">h</th></tr></thead><tbody><tr><td rowspan="2">c</td></tr></tbody></table>',
        "<details><summary>More</summary><p>Inside <kbd>Ctrl</kbd>+<kbd>C</kbd>, H<sub>2</sub>O, x<sup>2</sup></p></details>",
        '<ul><li><input checked="" disabled="" type="checkbox"> done</li><li><input type="checkbox"> open</li></ul>',
        '<pre><code class="language-ts">let a = 1;</code></pre>',
        '<a href="docs/guide.md#second">guide</a> <a href="file:///tmp/x.md">file</a> <a href="mailto:a@b.c">mail</a> <a href="#top">top</a>',
        '<a href="ftp://ftp.example.org/pub/">ftp</a> <a href="irc://irc.example.org/#room">irc</a> <a href="tel:+15550100">tel</a> <a href="sftp://x.example/">sftp</a>',
        '<img src="lazy.png" alt="lazy" loading="lazy">',
        '<img src="data:image/png;base64,iVBORw0KGgo=" alt="dot"><ins>i</ins><del>d</del><s>s</s><abbr title="HyperText: markup">HTML</abbr>',
      ].join("\n"),
    );
    expect(
      article
        .querySelector('p[align="center"] > img[src="img/logo.png"][width="120"]')
        ?.getAttribute("alt"),
    ).toBe("Logo: big");
    expect(article.querySelector('picture > source[srcset="dark.png"][media]')).not.toBeNull();
    expect(article.querySelector('th[align="right"][colspan="2"]')).not.toBeNull();
    expect(article.querySelector("td[rowspan]")).not.toBeNull();
    expect(article.querySelector("details > summary")?.textContent).toBe("More");
    expect(article.querySelectorAll("kbd, sub, sup")).toHaveLength(4);
    const boxes = article.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    expect([...boxes].map((b) => [b.checked, b.disabled])).toEqual([
      [true, true],
      [false, true],
    ]);
    expect(article.querySelector("code")?.className).toBe("language-ts");
    expect([...article.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual([
      "docs/guide.md#second",
      "file:///tmp/x.md",
      "mailto:a@b.c",
      "#top",
      "ftp://ftp.example.org/pub/",
      "irc://irc.example.org/#room",
      "tel:+15550100",
      null,
    ]);
    expect(article.querySelector('img[alt="lazy"]')?.getAttribute("loading")).toBe("lazy");
    expect(article.querySelector('img[alt="dot"]')?.getAttribute("src")).toMatch(
      /^data:image\/png/,
    );
    expect(article.querySelectorAll("ins, del, s, abbr[title]")).toHaveLength(4);
  });

  it("keeps a document's text when it drops the element around it", () => {
    const article = inView('<font color="red">kept <b>text</b></font><center>middle</center>');
    expect(article.textContent).toBe("kept textmiddle");
    expect(article.querySelector("b")?.textContent).toBe("text");
    expect(article.querySelector("font, center")).toBeNull();
  });

  it("cleans a container's content only, leaving the container itself", () => {
    const box = document.createElement("div");
    box.innerHTML = "<p onclick='x()'>a</p>";
    sanitizeChildren(box);
    expect(box.outerHTML).toBe("<div><p>a</p></div>");
  });
});

describe("sanitizeForExport", () => {
  it.each(ATTACKS)("%s leaves nothing that acts in the export", (_name, html, selector) => {
    const out = sanitizeForExport(html);
    const probe = document.createElement("div");
    probe.innerHTML = out;
    expect(probe.querySelector(selector)).toBeNull();
    expect(out).not.toMatch(/javascript:|onerror|onload|ontoggle|window\.__ran/i);
  });

  it("keeps ids as written, so in-document links work without any script", () => {
    expect(sanitizeForExport('<h2 id="title">T</h2><a href="#title">up</a>')).toBe(
      '<h2 id="title">T</h2><a href="#title">up</a>',
    );
  });
});
