// The built page loads in a plain browser and shows its empty state.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serveDist, launchBrowser } from "./support.mjs";

let server;
let browser;

before(async () => {
  server = await serveDist();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("the page loads without the host and says it runs on the web", async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.locator(".status-text").waitFor();
  assert.equal(
    await page.locator(".status-text").textContent(),
    "Open a file, a folder, or drop one anywhere.",
  );
  assert.match(await page.locator(".version").textContent(), /· web$/);
  assert.deepEqual(errors, []);
  await page.close();
});
