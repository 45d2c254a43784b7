// Page drops in a browser: a dropped document opens, anything else only warns.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dropFiles, expectStatus, openPage, useBrowser } from "../support.mjs";

const session = useBrowser();

test("a dropped Markdown file opens; a dropped image only warns", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await dropFiles(page, [
    { name: "dropped.md", text: "# Dropped\n", type: "text/markdown" },
    { name: "second.md", text: "# Second\n", type: "text/markdown" },
  ]);
  await expectStatus(page, "dropped.md", "info");
  assert.equal(await page.locator(".doc h1").textContent(), "Dropped");
  assert.equal(await page.locator(".app[data-dragging]").count(), 0);

  await dropFiles(page, [{ name: "photo.png", text: "\x89PNG", type: "image/png" }]);
  await expectStatus(page, "Nothing droppable — Ivrel reads .md and .txt files.", "warn");
  assert.equal(await page.locator(".doc h1").textContent(), "Dropped");
  assert.deepEqual(errors, []);
});
