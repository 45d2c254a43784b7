/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { defineConfig } from "vite";

// package.json holds the version; the page gets it as a build-time constant.
const { version } = JSON.parse(
  readFileSync(new URL("./package.json", import.meta.url), "utf8"),
) as { version: string };

// The page is served by the host from memory and by `vite preview` in a
// browser; both resolve assets relative to the site root.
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
  },
  worker: {
    format: "es",
    // What the worker's entry shares with a chunk it loads later (highlighting,
    // emoji) goes into a chunk of its own: a chunk that imported the entry
    // itself would have the worker load and run its entry a second time.
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [{ name: "render-shared", test: /\/text\/extras\/(detect|codeBlocks)\.ts$/ }],
        },
      },
    },
  },
  test: {
    root: ".",
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: ["./vitest.setup.ts"],
  },
});
