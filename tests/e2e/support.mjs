// Shared setup for the browser scenarios: serves dist/ on loopback, starts
// Debian's Chromium through playwright-core with a fresh profile, gives each
// scenario its own browser context, and stands in for the user at the file
// pickers and drops.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before } from "node:test";
import { mkdtemp, readFile, rm, mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import process from "node:process";
import { URL } from "node:url";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";

// The functions handed to the page run there, with the browser's globals.
/* global navigator, Window, DOMException, DataTransfer, File, DragEvent */

const root = resolve(import.meta.dirname, "../..");
// IVREL_DIST points the scenarios at another build of the page.
const dist = resolve(process.env.IVREL_DIST ?? join(root, "dist"));
export const outDir = join(root, "test-output");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** Serves dist/ on 127.0.0.1 at a free port; unknown paths get the entry page. */
export async function serveDist() {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    let file = join(dist, path);
    if (!file.startsWith(dist) || path === "/") file = join(dist, "index.html");
    let body;
    try {
      body = await readFile(file);
    } catch {
      file = join(dist, "index.html");
      body = await readFile(file);
    }
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

/**
 * Chromium with a fresh profile: Playwright makes a temporary user-data dir for
 * the launch and removes it on close. `close()` ends the browser.
 */
export async function launchBrowser() {
  const downloads = await mkdtemp(join(tmpdir(), "ivrel-downloads-"));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    downloadsPath: downloads,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      await rm(downloads, { recursive: true, force: true });
    },
  };
}

let shared = null;

/**
 * The server and the browser of this process: started before the first
 * scenario, ended after the last. Starting Chromium is the slow part of a
 * scenario, so all the scenarios of a run share one.
 */
export function useBrowser() {
  if (shared) return shared;
  shared = { url: null, browser: null };
  let server;
  let launched;
  before(async () => {
    server = await serveDist();
    launched = await launchBrowser();
    shared.url = server.url;
    shared.browser = launched.browser;
  });
  after(async () => {
    await launched?.close();
    await server?.close();
  });
  return shared;
}

/** Saves a screenshot of the page under test-output/screenshots/NAME.png. */
export async function screenshot(page, name) {
  await mkdir(join(outDir, "screenshots"), { recursive: true });
  await page.screenshot({ path: join(outDir, "screenshots", `${name}.png`) });
}

/**
 * Opens the page in a browser context of its own (its own origin-private file
 * system and downloads), closed when the test `t` ends. With `pickers: "opfs"` the file and directory pickers answer
 * real handles from the origin-private file system: the path set by `pickNext`,
 * or a dismissal when none is set. With `pickers: "none"` the browser has no
 * pickers at all, as before the page's scripts run. With `pickers: "browser"`
 * the browser's own pickers stay. `errors` collects uncaught
 * page errors.
 */
export async function openPage(t, session, { pickers }) {
  const context = await session.browser.newContext({
    acceptDownloads: true,
    viewport: { width: 1200, height: 800 },
  });
  t.after(() => context.close());
  // Waits are on locators and page conditions; a missing element fails within seconds.
  context.setDefaultTimeout(5000);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (pickers === "none") {
    await page.addInitScript(() => {
      for (const name of ["showOpenFilePicker", "showDirectoryPicker", "showSaveFilePicker"]) {
        delete window[name];
        delete Window.prototype[name];
      }
    });
  } else if (pickers === "opfs") {
    await page.addInitScript(() => {
      const at = async (path, kind) => {
        let dir = await navigator.storage.getDirectory();
        const parts = path.split("/").filter(Boolean);
        const last = parts.pop();
        for (const part of parts) dir = await dir.getDirectoryHandle(part);
        if (last === undefined) return dir;
        return kind === "file" ? dir.getFileHandle(last) : dir.getDirectoryHandle(last);
      };
      const dismissed = () => new DOMException("The user aborted a request.", "AbortError");
      window.__picks = { file: null, dir: null, calls: [] };
      window.showOpenFilePicker = async (options) => {
        window.__picks.calls.push(["file", options]);
        const path = window.__picks.file;
        if (path === null) throw dismissed();
        return [await at(path, "file")];
      };
      window.showDirectoryPicker = async (options) => {
        window.__picks.calls.push(["dir", options ?? null]);
        const path = window.__picks.dir;
        if (path === null) throw dismissed();
        return at(path, "dir");
      };
    });
  }
  await page.goto(session.url);
  await page.locator(".status-text").waitFor();
  return { page, errors };
}

/** Makes the next file or directory pick answer the OPFS entry at `path`, null to dismiss. */
export async function pickNext(page, kind, path) {
  await page.evaluate(([k, p]) => void (window.__picks[k] = p), [kind, path]);
}

/** The options each picker was called with, in order, as [kind, options]. */
export async function pickerCalls(page) {
  return page.evaluate(() => window.__picks.calls);
}

/** Writes text files into the origin-private file system; `files` maps paths to texts. */
export async function opfsWrite(page, files) {
  await page.evaluate(async (entries) => {
    for (const [path, text] of entries) {
      let dir = await navigator.storage.getDirectory();
      const parts = path.split("/");
      const name = parts.pop();
      for (const part of parts) dir = await dir.getDirectoryHandle(part, { create: true });
      const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await writable.write(text);
      await writable.close();
    }
  }, Object.entries(files));
}

/** The text of an origin-private file. */
export async function opfsRead(page, path) {
  return page.evaluate(async (p) => {
    let dir = await navigator.storage.getDirectory();
    const parts = p.split("/");
    const name = parts.pop();
    for (const part of parts) dir = await dir.getDirectoryHandle(part);
    return (await dir.getFileHandle(name)).getFile().then((f) => f.text());
  }, path);
}

/**
 * Drops files on the page the way a browser delivers an OS drop: a drag over
 * the page, then a drop carrying a DataTransfer with the files, on `target`.
 * Each file is { name, text, type }.
 */
export async function dropFiles(page, files, target = ".doc-stage, .empty") {
  await page
    .locator(target)
    .first()
    .evaluate((element, list) => {
      const data = new DataTransfer();
      for (const f of list) data.items.add(new File([f.text], f.name, { type: f.type ?? "" }));
      const init = { dataTransfer: data, bubbles: true, cancelable: true };
      element.dispatchEvent(new DragEvent("dragover", init));
      element.dispatchEvent(new DragEvent("drop", init));
    }, files);
}

/** The suggested name and the text of a download that `start` sets off. */
export async function download(page, start) {
  const [event] = await Promise.all([page.waitForEvent("download"), start()]);
  const path = await event.path();
  return { name: event.suggestedFilename(), text: await readFile(path, "utf8") };
}

/** The status line's text and tone. */
export async function statusOf(page) {
  return page.evaluate(() => ({
    text: document.querySelector(".status-text")?.textContent ?? null,
    tone: document.querySelector(".status")?.getAttribute("data-tone") ?? null,
  }));
}

/** Waits until the status line reads `text` in `tone`; fails showing what it reads instead. */
export async function expectStatus(page, text, tone) {
  try {
    await page.waitForFunction(
      ([t, k]) =>
        document.querySelector(".status-text")?.textContent === t &&
        document.querySelector(".status")?.getAttribute("data-tone") === k,
      [text, tone],
      { timeout: 5000 },
    );
  } catch {
    assert.deepEqual(await statusOf(page), { text, tone });
  }
}

/** The editor's editing surface: what a user clicks and types into. */
export const EDITOR = ".editor .cm-content";

/** Replaces the editor's whole text by typing over all of it, once the editor shows. */
export async function fillEditor(page, text) {
  await page.locator(EDITOR).fill(text);
}

/** What the editor holds, line feeds only. */
export async function editorText(page) {
  await page.locator(EDITOR).waitFor();
  return page.evaluate(() => document.querySelector(".editor").editorView.state.doc.toString());
}
