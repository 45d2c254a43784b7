// The built page loads in a plain browser and shows its empty state.
import { test } from "node:test";
import assert from "node:assert/strict";
import { expectStatus, openPage, useBrowser } from "../support.mjs";

const session = useBrowser();

test("the page loads without the host and says it runs on the web", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "browser" });
  await expectStatus(page, "Open a file, a folder, or drop one anywhere.", "info");
  assert.match(await page.locator(".version").textContent(), /· web$/);
  // Chromium has both pickers: files are written in place and folders offered.
  await page.getByRole("button", { name: "Open folder…" }).waitFor();
  assert.deepEqual(errors, []);
});
