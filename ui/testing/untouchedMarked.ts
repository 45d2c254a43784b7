// marked in a thread of its own, untouched by the UI's speed-ups (which change
// marked's shared rule tables) but with the reference rules the UI's renderer
// follows: what the speed-ups are compared against. For node test files.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { Worker } from "node:worker_threads";
import ts from "typescript";

const PRELUDE = `
const { parentPort, workerData } = require("node:worker_threads");
const marked = require(workerData.marked);
const loaded = { exports: {} };
new Function("require", "module", "exports", workerData.rules)(
  (id) => (id === "marked" ? marked : require(id)), loaded, loaded.exports);
const reference = loaded.exports;
reference.applyReferenceRules(marked.Lexer.rules);
`;

/**
 * Starts a worker running `body` after the prelude, in which `marked` is the
 * untouched module with the reference rules applied to its tables,
 * `reference` the module of those rules, and `parentPort` the worker's port.
 */
export function untouchedMarkedWorker(body: string): Worker {
  const source = readFileSync(new URL("../text/referenceRules.ts", import.meta.url), "utf8");
  const rules = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 },
  }).outputText;
  const marked = createRequire(import.meta.url).resolve("marked");
  return new Worker(PRELUDE + body, { eval: true, workerData: { marked, rules } });
}
