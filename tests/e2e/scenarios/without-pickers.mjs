// In a browser without the File System Access pickers: no folders, files come
// through the input element, and every save downloads the edited copy.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Buffer } from "node:buffer";
import {
  download,
  expectStatus,
  fillEditor,
  openPage,
  screenshot,
  useBrowser,
} from "../support.mjs";

const session = useBrowser();

test("the input element opens a file and a save downloads while the document stays dirty", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "none" });
  assert.equal(await page.evaluate(() => "showOpenFilePicker" in window), false);
  await page.getByRole("button", { name: "Open file…" }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Open folder…" }).count(), 0);

  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.getByRole("button", { name: "Open file…" }).click(),
  ]);
  assert.equal(chooser.isMultiple(), false);
  assert.equal(
    await chooser.element().getAttribute("accept"),
    ".md,.markdown,.mdown,.txt,.text,text/plain,text/markdown",
  );
  await chooser.setFiles({
    name: "todo.txt",
    mimeType: "text/plain",
    buffer: Buffer.from("buy milk\n"),
  });
  await expectStatus(page, "todo.txt", "info");
  assert.equal(await page.locator("pre.raw").textContent(), "buy milk\n");

  await page.getByRole("button", { name: "Edit", exact: true }).click();
  await fillEditor(page, "buy milk\nbuy bread\n");
  const saved = await download(page, () =>
    page.getByRole("button", { name: "Save Ctrl+S" }).click(),
  );
  assert.deepEqual(saved, { name: "todo.txt", text: "buy milk\nbuy bread\n" });
  await expectStatus(
    page,
    "This browser can't write the file in place — downloaded the edited copy as todo.txt. The original is untouched.",
    "warn",
  );
  assert.equal(await page.getByRole("button", { name: "Save Ctrl+S" }).isEnabled(), true);
  assert.equal(
    await page.locator(".status .badge").first().textContent(),
    "editable — Ctrl+S saves",
  );
  await screenshot(page, "web-without-pickers");
  assert.deepEqual(errors, []);
});
