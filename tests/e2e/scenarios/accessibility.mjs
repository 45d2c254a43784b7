// The window as assistive technology reads it, from Chromium's accessibility
// tree: toggles with their pressed state, the theme toggle named in words, the
// folder as a tree of tree items that the arrow keys walk, the status line a
// polite live region and the outline a navigation landmark.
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

test("roles, names and states of the chrome, and the tree walked with the arrow keys", async (t) => {
  const { page, errors } = await openPage(t, session, { pickers: "opfs" });
  await opfsWrite(page, {
    "lib/docs/guide.md": "# Guide\n\n## Install\n\nWords.\n",
    "lib/readme.md": "# Readme\n",
  });
  await pickNext(page, "dir", "lib");
  await page.getByRole("button", { name: "Open folder…" }).click();
  await expectStatus(page, "Folder: lib", "info");

  const tree = page.getByRole("tree");
  assert.equal(
    await tree.ariaSnapshot(),
    [
      '- tree "lib":',
      '  - treeitem "docs" [expanded] [level=1]:',
      "    - text: docs",
      "    - group:",
      '      - treeitem "guide.md" [level=2]',
      '  - treeitem "readme.md" [level=1]',
    ].join("\n"),
  );

  // The arrow keys: down to the file, open it; left to its folder, left folds it.
  await page.getByRole("treeitem", { name: "docs" }).focus();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await expectStatus(page, "docs/guide.md", "info");
  assert.match(await tree.ariaSnapshot(), /treeitem "guide\.md" \[level=2\] \[selected\]/);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  assert.match(await tree.ariaSnapshot(), /treeitem "docs" \[level=1\]$/m);
  await page.keyboard.press("ArrowDown");
  assert.equal(
    await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
    "readme.md",
  );

  // The toolbar: toggles say whether they are on; the theme toggle has words.
  await page.getByRole("button", { name: "Outline" }).click();
  const toolbar = await page.locator("header.toolbar").ariaSnapshot();
  for (const line of [
    '- button "Switch to light mode"',
    '- button "Rendered" [pressed]',
    '- button "Raw"',
    '- button "Outline" [pressed]',
  ])
    assert.ok(toolbar.includes(line), `${line} in\n${toolbar}`);

  // The outline is a navigation landmark; the status line a polite live region.
  assert.equal(
    await page.getByRole("navigation", { name: "Outline" }).ariaSnapshot(),
    [
      '- navigation "Outline":',
      "  - text: Outline",
      "  - list:",
      "    - listitem:",
      '      - link "Guide":',
      '        - /url: "#guide"',
      "    - listitem:",
      '      - link "Install":',
      '        - /url: "#install"',
    ].join("\n"),
  );
  // The heading at the top is the current location.
  await page.locator('nav.outline a[aria-current="location"]', { hasText: "Guide" }).waitFor();
  const status = page.getByRole("status");
  assert.equal(await status.getAttribute("aria-live"), "polite");
  assert.equal(await status.textContent(), "docs/guide.md");

  // The find bar: a search landmark, its count announced, toggles with their state.
  await page.keyboard.press("Control+f");
  await page.getByRole("textbox", { name: "Find" }).fill("install");
  await page.getByText("1 of 1").waitFor();
  const bar = await page.locator(".find-bar").ariaSnapshot();
  assert.match(bar, /^- search "Find in the document":/);
  assert.match(bar, /textbox "Find"/);
  assert.match(bar, /button "Match case"/);
  await screenshot(page, "a11y-find-outline");
  assert.deepEqual(errors, []);
});
