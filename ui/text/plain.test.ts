import { describe, expect, it } from "vitest";
import { renderPlain } from "./plain";

describe("renderPlain", () => {
  it.each([
    ["a<b & 'c'>", `<pre class="ivrel-plain">a&lt;b &amp; 'c'&gt;</pre>`],
    ["&lt;", `<pre class="ivrel-plain">&amp;lt;</pre>`],
    ['"quoted"', `<pre class="ivrel-plain">"quoted"</pre>`],
    ["", `<pre class="ivrel-plain"></pre>`],
    ["line 1\r\nline 2\n", `<pre class="ivrel-plain">line 1\r\nline 2\n</pre>`],
    [
      "</pre><script>x()</script>",
      `<pre class="ivrel-plain">&lt;/pre&gt;&lt;script&gt;x()&lt;/script&gt;</pre>`,
    ],
  ])("escapes %j", (text, html) => {
    expect(renderPlain(text)).toBe(html);
  });

  it("shows markup as text when inserted into a page", () => {
    const host = document.createElement("div");
    host.innerHTML = renderPlain(`<img src=x onerror="alert(1)"> &amp; <b>bold</b>`);
    expect(host.children).toHaveLength(1);
    expect(host.querySelector("img, b")).toBeNull();
    expect(host.textContent).toBe(`<img src=x onerror="alert(1)"> &amp; <b>bold</b>`);
  });
});
