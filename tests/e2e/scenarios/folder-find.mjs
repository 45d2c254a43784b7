// Find in Folder in a browser: the picked folder's documents searched in a
// worker through their handles, a result opened at its match; without the
// directory picker there is no folder to search, and the pane says so.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  expectStatus,
  openPage,
  opfsWrite,
  pickNext,
  screenshot,
  useBrowser,
} from "../support.mjs";

const session = useBrowser();

test("Ctrl+Shift+F searches the picked folder and opens a result at its match", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, {
    "notes/zeta.md": "# Zeta\n\nThe needle is here.\n",
    "notes/docs/guide.txt": "plain\nneedle in a guide\n",
    "notes/images/shot.png": "needle",
    "notes/.hidden.md": "needle\n",
  });
  await pickNext(page, "dir", "notes");
  await page.getByRole("button", { name: "Open folder…" }).click();
  await page.locator(".tree-head", { hasText: "notes" }).waitFor();

  await page.keyboard.press("Control+Shift+F");
  const field = page.getByRole("combobox", { name: "Find in the folder" });
  await field.waitFor();
  assert.equal(await page.locator(".tree-list").count(), 0);
  await field.fill("needle");
  await page.locator(".ff-status", { hasText: "2 matching lines in 2 documents" }).waitFor();
  const docs = await page.locator(".ff-doc").allTextContents();
  assert.deepEqual(docs, ["guide.txtdocs1", "zeta.md1"]);
  assert.deepEqual(await page.locator(".ff-line mark").allTextContents(), ["needle", "needle"]);
  await screenshot(page, "browser-folder-find");

  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await expectStatus(page, "docs/guide.txt", "info");
  await page.locator(".find-count", { hasText: "1 of 1" }).waitFor();
  assert.equal(await page.locator(".find-field").inputValue(), "needle");

  await page.keyboard.press("Escape");
  await page.getByRole("tree", { name: "notes" }).waitFor();
  assert.equal(await page.locator(".folder-find").count(), 0);
  assert.deepEqual(errors, []);
});

test("without a folder to search, Find in Folder says what it needs", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "none" });
  await page.locator(".empty").waitFor();
  await page.keyboard.press("Control+Shift+F");
  await expectStatus(page, "Find in Folder needs a folder opened with Open folder…", "info");
  assert.equal(await page.locator(".folder-find").count(), 0);
  assert.deepEqual(errors, []);
});
