/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

// package.json holds the version; the page gets it as a build-time constant.
const { version } = JSON.parse(
  readFileSync(new URL("./package.json", import.meta.url), "utf8"),
) as { version: string };

// The page is served by the host from memory and by `vite preview` in a
// browser; both resolve assets relative to the site root. The diagram page
// is the window's own: its hidden diagram view draws diagrams off the page.
export default defineConfig({
  root: "ui",
  base: "/",
  publicDir: false,
  define: { __IVREL_VERSION__: JSON.stringify(version) },
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rolldownOptions: {
      input: {
        index: fileURLToPath(new URL("./ui/index.html", import.meta.url)),
        diagram: fileURLToPath(new URL("./ui/diagram.html", import.meta.url)),
      },
    },
  },
  worker: {
    format: "es",
    // The worker's entry is one file: the chunks it loads later (highlighting,
    // emoji, math) take what they need of it as arguments, since a chunk that
    // imported the entry would have the worker load and run it a second time.
  },
  test: {
    root: ".",
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: ["./vitest.setup.ts"],
  },
});
