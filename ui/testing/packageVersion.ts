// The version as package.json states it, read from the file itself, for tests
// that check what the build put in its place.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const packageJson = join(dirname(fileURLToPath(import.meta.url)), "../../package.json");

/** The "version" of package.json. */
export const PACKAGE_VERSION = (
  JSON.parse(readFileSync(packageJson, "utf8")) as { version: string }
).version;
