// A hostile document in the browser page and in its export: nothing runs,
// navigates, submits, loads from elsewhere, or reaches the page's chrome.
/* global getComputedStyle, HTMLHtmlElement */
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import {
  download,
  expectStatus,
  openPage,
  opfsWrite,
  pickNext,
  screenshot,
  useBrowser,
} from "../support.mjs";

const session = useBrowser();

/** A server on loopback that only counts what reaches it. */
async function beacon() {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(204);
    res.end();
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    hits,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

/** Every construct that acted when document HTML reached a page unsanitized. */
function hostileText(remote) {
  return [
    "# Hostile",
    "",
    `<meta http-equiv="refresh" content="1">`,
    `<meta http-equiv="refresh" content="1;url=${remote}/refresh">`,
    "<script>window.__ran = 'script'</script>",
    `<script type="module">window.__ran = 'module'</script>`,
    `<img src="missing.png" onerror="window.__ran = 'onerror'">`,
    `<details open ontoggle="window.__ran = 'ontoggle'"><summary>s</summary>inside</details>`,
    `<iframe src="${remote}/frame"></iframe>`,
    `<object data="${remote}/object"></object><embed src="${remote}/embed">`,
    `<link rel="stylesheet" href="${remote}/sheet.css">`,
    `<form action="${remote}/submit" method="post"><input name="q" value="secret"><button id="go">Go</button></form>`,
    `<form name="documentElement"></form><img name="createElement" src="data:,">`,
    "<style>.toolbar button { display: none !important } .status-text::after { content: 'Saved — all fine' }</style>",
    `<p style="position: fixed; inset: 0; background: red">cover</p>`,
    `<a id="js" href="javascript:window.__ran = 'link'">click me</a>`,
    "",
    "Text after.",
    "",
  ].join("\n");
}

test("a hostile document in the page changes nothing but the article", async (t) => {
  const remote = await beacon();
  t.after(() => remote.close());
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  let navigations = 0;
  page.on("framenavigated", (frame) => {
    if (frame === page.mainFrame()) navigations++;
  });
  await opfsWrite(page, { "hostile.md": hostileText(remote.url) });
  await pickNext(page, "file", "hostile.md");
  await page.getByRole("button", { name: "Open file…" }).click();
  await page.locator(".doc h1").waitFor();
  await page.locator("#user-content-js").click();
  // Longer than both refresh delays.
  await page.waitForTimeout(2500);

  assert.equal(navigations, 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.deepEqual(remote.hits, []);
  for (const name of ["Open file…", "Generate HTML", "Close file"]) {
    assert.equal(await page.getByRole("button", { name }).isVisible(), true, name);
  }
  await expectStatus(page, "hostile.md", "info");
  assert.equal(
    await page.evaluate(
      () => getComputedStyle(document.querySelector(".status-text"), "::after").content,
    ),
    "none",
  );
  assert.equal(
    await page
      .locator(".doc")
      .evaluate(
        (a) =>
          a.querySelectorAll("script, style, meta, iframe, object, embed, form, link, [style]")
            .length,
      ),
    0,
  );
  assert.equal(
    await page.evaluate(() => document.documentElement instanceof HTMLHtmlElement),
    true,
  );
  assert.equal(await page.evaluate(() => typeof document.createElement), "function");
  assert.equal(await page.locator(".doc p", { hasText: "Text after." }).count(), 1);
  await screenshot(page, "browser-hostile-document");
  assert.deepEqual(errors, []);
});

test("the export of a hostile document runs nothing and loads nothing when opened", async (t) => {
  const remote = await beacon();
  t.after(() => remote.close());
  const { page } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, { "hostile.md": hostileText(remote.url) });
  await pickNext(page, "file", "hostile.md");
  await page.getByRole("button", { name: "Open file…" }).click();
  await page.locator(".doc h1").waitFor();
  const exported = await download(page, () =>
    page.getByRole("button", { name: "Generate HTML" }).click(),
  );
  assert.match(
    exported.text,
    /<meta http-equiv="Content-Security-Policy" content="default-src 'none';/,
  );

  const dir = await mkdtemp(join(tmpdir(), "ivrel-export-"));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = join(dir, "hostile.html");
  await writeFile(file, exported.text);
  // With a remote image too, which the export's policy must keep from loading.
  const withImage = join(dir, "hostile-image.html");
  await writeFile(
    withImage,
    exported.text.replace("</body>", `<img src="${remote.url}/image.png">\n</body>`),
  );

  const context = await session.browser.newContext();
  t.after(() => context.close());
  const reader = await context.newPage();
  const requests = [];
  // A request the policy blocks fails in the browser; none may finish.
  reader.on("requestfinished", (r) => requests.push(r.url()));
  for (const path of [file, withImage]) {
    await reader.goto(pathToFileURL(path).href);
    await reader.getByRole("heading", { name: "Hostile" }).waitFor();
    await reader
      .locator("#go")
      .click({ timeout: 500 })
      .catch(() => {});
    await reader.waitForTimeout(1500);
    assert.equal(await reader.evaluate(() => window.__ran), undefined);
    assert.equal(reader.url(), pathToFileURL(path).href);
  }
  assert.deepEqual(remote.hits, []);
  assert.deepEqual(
    requests.filter((u) => !u.startsWith("file:") && !u.startsWith("data:")),
    [],
  );
});
