// With the browser's pickers: a picked file opens, and a save writes it in place.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  expectStatus,
  fillEditor,
  openPage,
  opfsRead,
  opfsWrite,
  pickerCalls,
  pickNext,
  screenshot,
  useBrowser,
} from "../support.mjs";

const session = useBrowser();

test("a file from the picker opens, is edited and saved back through its handle", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, { "notes.md": "# Notes\n\nFirst line.\n" });
  await page.getByRole("button", { name: "Open folder…" }).waitFor();

  // Dismissing the picker changes nothing.
  await page.getByRole("button", { name: "Open file…" }).click();
  await expectStatus(page, "Open a file, a folder, or drop one anywhere.", "info");
  assert.equal(await page.locator(".doc").count(), 0);

  await pickNext(page, "file", "notes.md");
  await page.getByRole("button", { name: "Open file…" }).click();
  await expectStatus(page, "notes.md", "info");
  assert.equal(await page.locator(".doc h1").textContent(), "Notes");
  const typesOffered = {
    multiple: false,
    excludeAcceptAllOption: false,
    types: [
      {
        description: "Text / Markdown",
        accept: {
          "text/plain": [".txt", ".text"],
          "text/markdown": [".md", ".markdown", ".mdown"],
        },
      },
    ],
  };
  assert.deepEqual(await pickerCalls(page), [
    ["file", typesOffered],
    ["file", typesOffered],
  ]);

  await page.getByRole("button", { name: "Raw" }).click();
  await page.getByRole("button", { name: "Edit", exact: true }).click();
  await fillEditor(page, "# Notes\n\nEdited in place ✓\n");
  await page.locator(".status .badge", { hasText: "editable — Ctrl+S saves" }).waitFor();
  await screenshot(page, "web-with-pickers");
  await page.getByRole("button", { name: "Save Ctrl+S" }).click();
  await expectStatus(page, "Saved — notes.md", "ok");
  assert.equal(await opfsRead(page, "notes.md"), "# Notes\n\nEdited in place ✓\n");
  assert.equal(await page.locator(".editor").count(), 0);
  assert.equal(await page.locator("pre.raw").textContent(), "# Notes\n\nEdited in place ✓\n");

  // The handle is read afresh: a change on disk shows when the file is opened again.
  await opfsWrite(page, { "notes.md": "# Changed elsewhere\n" });
  await page.getByRole("button", { name: "Open file…" }).click();
  await page.locator(".doc h1", { hasText: "Changed elsewhere" }).waitFor();
  assert.deepEqual(errors, []);
});
