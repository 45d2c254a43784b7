// Extended Markdown in a browser: highlighted code, alerts, footnotes, emoji,
// math and a diagram, with nothing run by a hostile formula or diagram.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dropFiles, expectStatus, openPage, screenshot, useBrowser } from "../support.mjs";

const session = useBrowser();

const README = `# Project

> [!IMPORTANT]
> Read this first.

Install it :rocket: (\`:rocket:\` stays) and see the note[^1]; $e^{i\\pi} + 1 = 0$.

$\\href{javascript:window.__ran=1}{x}$

\`\`\`python
def greet(name):
    return f"hi {name}"  # friendly
\`\`\`

\`\`\`mermaid
graph LR
  A["<img src=x onerror=window.__ran=2>"] --> B
  click A call alert("ran")
\`\`\`

[^1]: A footnote.
`;

test("a README with every extra renders as its code-hosting site shows it", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await dropFiles(page, [{ name: "README.md", text: README, type: "text/markdown" }]);
  await expectStatus(page, "README.md", "info");
  await page.locator(".doc .hljs-keyword").first().waitFor();
  await page.locator(".doc figure.ivrel-diagram img").waitFor();
  const shape = await page.evaluate(() => {
    const a = document.querySelector("article.doc");
    const q = (s) => a.querySelector(s);
    return {
      alert: q(".markdown-alert-important .markdown-alert-title")?.textContent,
      emoji: a.textContent.includes("Install it 🚀 (:rocket: stays)"),
      footnote: q("section.footnotes li")?.textContent.trim().startsWith("A footnote."),
      math: !!q("math msup"),
      mathLinks: a.querySelectorAll("math [href], math a").length,
      keyword: q(".hljs-keyword")?.textContent,
      comment: q(".hljs-comment")?.textContent,
      diagram: q("figure.ivrel-diagram img")?.getAttribute("src").startsWith("data:image/svg+xml"),
      inPage: a.querySelectorAll("svg, script, style").length,
      ran: window.__ran ?? null,
    };
  });
  assert.deepEqual(shape, {
    alert: "Important",
    emoji: true,
    footnote: true,
    math: true,
    mathLinks: 0,
    keyword: "def",
    comment: "# friendly",
    diagram: true,
    inPage: 0,
    ran: null,
  });
  await screenshot(page, "e2e-extended-markdown");
  assert.deepEqual(errors, []);
});
