// With the directory picker: a chosen folder shows as a sorted tree of its
// text documents, and a file opened from it saves back in place.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  expectStatus,
  fillEditor,
  openPage,
  opfsRead,
  opfsWrite,
  pickNext,
  useBrowser,
} from "../support.mjs";

const session = useBrowser();

test("Open folder… scans the chosen directory and opens files by relative path", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, {
    "notes/zeta.md": "# Zeta\n",
    "notes/LICENSE": "Permission is granted.\n",
    "notes/docs/guide.md": "# Guide\n",
    "notes/images/shot.png": "not text",
    "notes/.git/HEAD": "ref: refs/heads/main\n",
    "notes/.hidden.md": "# Hidden\n",
  });
  await pickNext(page, "dir", "notes");
  await page.getByRole("button", { name: "Open folder…" }).click();
  await page.locator(".tree-head", { hasText: "notes" }).waitFor();
  await expectStatus(page, "Folder: notes", "info");
  const rows = await page.locator(".tree-row").allTextContents();
  assert.deepEqual(
    rows.map((row) => row.replace(/^[▸▾]/, "").trim()),
    ["docs", "guide.md", "LICENSE", "zeta.md"],
  );
  assert.deepEqual(await page.locator(".tree-row.dir .chev").allTextContents(), ["▾"]);

  await page.locator(".tree-row.file", { hasText: "guide.md" }).click();
  await expectStatus(page, "docs/guide.md", "info");
  assert.equal(await page.locator(".doc h1").textContent(), "Guide");
  assert.equal(await page.locator(".tree-row.file[data-active]").textContent(), "guide.md");

  await page.getByRole("button", { name: "Raw" }).click();
  await page.getByRole("button", { name: "Edit", exact: true }).click();
  await fillEditor(page, "# Guide\n\nMore.\n");
  await page.getByRole("button", { name: "Save Ctrl+S" }).click();
  await expectStatus(page, "Saved — docs/guide.md", "ok");
  assert.equal(await opfsRead(page, "notes/docs/guide.md"), "# Guide\n\nMore.\n");
  assert.deepEqual(errors, []);
});
