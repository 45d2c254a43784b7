// With the browser's pickers, a save that cannot write in place downloads the
// edited copy instead; the document stays dirty and the original untouched.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  download,
  EDITOR,
  editorText,
  fillEditor,
  expectStatus,
  openPage,
  opfsRead,
  opfsWrite,
  pickNext,
  useBrowser,
} from "../support.mjs";

/* global navigator -- used by the function run in the page */

const session = useBrowser();

test("a refused write downloads the edited copy under the document's name", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, { "plan.txt": "step one\n" });
  await pickNext(page, "file", "plan.txt");
  await page.getByRole("button", { name: "Open file…" }).click();
  await expectStatus(page, "plan.txt", "info");
  await page.getByRole("button", { name: "Edit", exact: true }).click();
  await fillEditor(page, "step one\nstep two\n");

  // Another writer holds the file's exclusive lock, so the browser refuses ours.
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle("plan.txt");
    window.__lock = await handle.createWritable({ mode: "exclusive" });
  });
  const saved = await download(page, () =>
    page.getByRole("button", { name: "Save Ctrl+S" }).click(),
  );
  assert.deepEqual(saved, { name: "plan.txt", text: "step one\nstep two\n" });
  await expectStatus(
    page,
    "This browser can't write the file in place — downloaded the edited copy as plan.txt. The original is untouched.",
    "warn",
  );
  assert.equal(await opfsRead(page, "plan.txt"), "step one\n");
  assert.equal(await page.getByRole("button", { name: "Save Ctrl+S" }).isEnabled(), true);
  assert.equal(
    await page.locator(".status .badge").first().textContent(),
    "editable — Ctrl+S saves",
  );
  assert.equal(await editorText(page), "step one\nstep two\n");

  // Once the lock is gone the shortcut writes in place.
  await page.evaluate(() => window.__lock.abort());
  await page.locator(EDITOR).press("Control+s");
  await expectStatus(page, "Saved — plan.txt", "ok");
  assert.equal(await opfsRead(page, "plan.txt"), "step one\nstep two\n");
  assert.deepEqual(errors, []);
});
