// A document of an opened folder shows its relative images through the
// folder's handles; nothing outside the folder, nothing that is no image and
// no web image reaches the page, and links between its documents go both ways.
// The functions handed to the page run there, with the browser's globals.
/* global navigator, fetch */
import { test } from "node:test";
import assert from "node:assert/strict";
import { expectStatus, openPage, pickNext, useBrowser } from "../support.mjs";

const session = useBrowser();

// A real 2 × 3 PNG.
const PNG = [
  0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
  0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x36, 0x88, 0x49,
  0xd6, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
  0x44, 0x0c, 0x28, 0x14, 0x00, 0x44, 0xd0, 0x05, 0xfb, 0xa4, 0xcf, 0xde, 0x80, 0x00, 0x00, 0x00,
  0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
];
const SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="8" height="5"><rect width="8" height="5"/></svg>`;

/** Writes files (texts, or byte arrays) into the origin-private file system. */
async function writeFiles(page, files) {
  await page.evaluate(async (entries) => {
    for (const [path, content] of entries) {
      let dir = await navigator.storage.getDirectory();
      const parts = path.split("/");
      const name = parts.pop();
      for (const part of parts) dir = await dir.getDirectoryHandle(part, { create: true });
      const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await writable.write(typeof content === "string" ? content : new Uint8Array(content));
      await writable.close();
    }
  }, Object.entries(files));
}

/** Each image's alt text with its natural width, or its placeholder kind. */
const images = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll("article.doc img")].map((i) => [
        i.alt,
        i.getAttribute("data-placeholder") ?? (i.complete ? i.naturalWidth : "loading"),
      ]),
    ),
  );

test("images of a folder's document come through its handles, links go both ways", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await writeFiles(page, {
    "outside.svg": SVG,
    "proj/img/logo.svg": SVG,
    "proj/img/dot.png": PNG,
    "proj/img/fake.png": "plain text, no image",
    "proj/docs/guide.md": "# Guide\n\n[back](../README.md)\n\n## Second\n",
    "proj/README.md":
      "# Readme\n\n![logo](img/logo.svg) ![dot](./img/dot.png) ![out](../outside.svg)\n" +
      "![fake](img/fake.png) ![gone](img/none.png) ![badge](https://example.invalid/b.svg)\n\n" +
      "[guide](docs/guide.md#second)\n",
  });
  await pickNext(page, "dir", "proj");
  await page.getByRole("button", { name: "Open folder…" }).click();
  await page.locator(".tree-row.file", { hasText: "README.md" }).click();
  await page.waitForFunction(
    () =>
      document.querySelectorAll("article.doc img").length === 6 &&
      [...document.querySelectorAll("article.doc img")].every(
        (i) => i.hasAttribute("data-placeholder") || (i.complete && i.naturalWidth > 0),
      ),
  );
  assert.deepEqual(await images(page), {
    logo: 8,
    dot: 2,
    out: "missing",
    fake: "missing",
    gone: "missing",
    badge: "remote",
  });
  const sources = await page
    .locator("article.doc img[src]")
    .evaluateAll((l) => l.map((i) => i.src));
  assert.equal(sources.length, 2);
  assert.ok(
    sources.every((s) => s.startsWith("blob:")),
    sources.join(" "),
  );
  assert.equal(
    await page.locator(".remote-bar").textContent(),
    "Remote images blocked — the browser version does not fetch them; the desktop app can.",
  );

  await page.locator("article.doc a", { hasText: "guide" }).click();
  await expectStatus(page, "docs/guide.md", "info");
  assert.equal(await page.locator(".doc h1").textContent(), "Guide");
  assert.equal(await page.locator(".tree-row.file[data-active]").textContent(), "guide.md");
  await page.waitForFunction(() => document.activeElement?.id === "user-content-second");
  // The object URLs of the document left are released.
  assert.equal(
    await page.evaluate(
      (s) =>
        fetch(s).then(
          () => "live",
          () => "released",
        ),
      sources[0],
    ),
    "released",
  );

  await page.getByRole("button", { name: "Back" }).click();
  await page.locator(".doc h1", { hasText: "Readme" }).waitFor();
  await page.locator("article.doc a", { hasText: "guide" }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Forward" }).isEnabled(), true);
  assert.deepEqual(errors, []);
});
