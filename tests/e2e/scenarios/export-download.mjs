// The export always downloads, named after the document with ".html".
import { test } from "node:test";
import assert from "node:assert/strict";
import { download, expectStatus, openPage, opfsWrite, pickNext, useBrowser } from "../support.mjs";

const session = useBrowser();

test("Generate HTML on notes.md downloads notes.html holding the rendered document", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, { "notes.md": "# Notes\n\nSome *words*.\n" });
  await pickNext(page, "file", "notes.md");
  await page.getByRole("button", { name: "Open file…" }).click();
  await page.locator(".doc h1").waitFor();

  const exported = await download(page, () =>
    page.getByRole("button", { name: "Generate HTML" }).click(),
  );
  assert.equal(exported.name, "notes.html");
  assert.match(exported.text, /^<!doctype html>/i);
  assert.match(exported.text, /<h1[^>]*>Notes<\/h1>/);
  assert.match(exported.text, /<em>words<\/em>/);
  await expectStatus(page, "HTML downloaded as notes.html", "ok");
  assert.deepEqual(errors, []);
});
