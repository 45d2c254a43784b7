// Runs every scenario under scenarios/ in this one process, so that they share
// one server and one Chromium; each scenario file also runs alone with
// `node --test tests/e2e/scenarios/NAME.mjs`.
import { readdir } from "node:fs/promises";
import { join } from "node:path";

const dir = join(import.meta.dirname, "scenarios");
for (const name of (await readdir(dir)).filter((n) => n.endsWith(".mjs")).sort()) {
  await import(join(dir, name));
}
