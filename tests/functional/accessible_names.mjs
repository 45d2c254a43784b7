// Bundles the W3C accessible-name computation (dom-accessibility-api) into
// one classic script for the window tests, which run it in the page:
//
//   node tests/functional/accessible_names.mjs OUT.js
//
// The script defines the variable `accessibleNames`, the library's exports.
import { basename, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const out = resolve(process.argv[2]);
const entry = fileURLToPath(import.meta.resolve("dom-accessibility-api"));
await build({
  configFile: false,
  logLevel: "warn",
  build: {
    lib: { entry, formats: ["iife"], name: "accessibleNames", fileName: () => basename(out) },
    outDir: dirname(out),
    emptyOutDir: false,
    minify: false,
    reportCompressedSize: false,
  },
});
