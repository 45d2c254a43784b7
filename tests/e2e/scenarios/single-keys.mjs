// Reading from the keyboard in a browser: single keys scroll the document and
// go to the folder tree and back, and a link hint's label follows its link.
import { test } from "node:test";
import assert from "node:assert/strict";
import { expectStatus, openPage, opfsWrite, pickNext, useBrowser } from "../support.mjs";

const session = useBrowser();

const paragraphs = (word, n) =>
  Array.from(
    { length: n },
    (_, i) => `The ${word} paragraph ${i} is long enough to read.\n\n`,
  ).join("");

test("single keys scroll, go to the tree and back, and follow a link by its label", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, {
    "notes/guide.md": `# Guide\n\nSee [Usage](#usage).\n\n${paragraphs("first", 40)}## Usage\n\n${paragraphs("usage", 40)}`,
  });
  await pickNext(page, "dir", "notes");
  await page.getByRole("button", { name: "Open folder…" }).click();
  await page.locator(".tree-row.file", { hasText: "guide.md" }).click();
  await expectStatus(page, "guide.md", "info");
  await page.locator(".doc h2").waitFor();
  const top = () => page.locator(".pane").evaluate((p) => p.scrollTop);

  // The tree row took the focus: Esc comes back to the document, where j scrolls.
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => document.activeElement?.className), "pane");
  await page.keyboard.press("j");
  assert.ok((await top()) > 0);
  await page.keyboard.press("g");
  await page.keyboard.press("g");
  assert.equal(await top(), 0);

  await page.keyboard.press("t");
  await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "treeitem");
  await page.keyboard.press("Escape");

  await page.keyboard.press("f");
  assert.deepEqual(await page.locator(".hint-label").allTextContents(), ["a"]);
  await page.keyboard.press("a");
  assert.equal(await page.locator(".hint-label").count(), 0);
  await page.waitForFunction(() => {
    const pane = document.querySelector(".pane").getBoundingClientRect().top;
    return Math.abs(document.querySelector(".doc h2").getBoundingClientRect().top - pane) <= 2;
  });
  assert.deepEqual(errors, []);
});
