import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import * as page from "./wireMessages";

const HOST_HEADER = join(
  dirname(fileURLToPath(import.meta.url)),
  "../../host/commands/wire_messages.h",
);

/** Each message: its constant in host/commands/wire_messages.h and in wireMessages.ts. */
const PAIRS: readonly (readonly [host: string, page: keyof typeof page])[] = [
  ["k_not_valid_utf8", "NOT_VALID_UTF8"],
  ["k_changed_on_disk", "CHANGED_ON_DISK"],
  ["k_read_only", "READ_ONLY"],
];

/**
 * The host header's constants: every name given a value, and the texts of
 * those written as `std::string_view k_… = "…";` without escapes (the only
 * form read here, so that any other shows up as unread).
 */
function hostHeader() {
  const header = readFileSync(HOST_HEADER, "utf8");
  const names = [...header.matchAll(/\b(k_\w+)\s*=/g)].map((m) => m[1]!);
  const texts = new Map<string, string>();
  for (const m of header.matchAll(/std::string_view\s+(k_\w+)\s*=\s*"([^"\\]*)"\s*;/g))
    texts.set(m[1]!, m[2]!);
  return { names, texts };
}

describe("the wire messages the page recognises", () => {
  it("pairs every constant of each side with one of the other", () => {
    const { names, texts } = hostHeader();
    expect(names.sort()).toEqual(PAIRS.map(([h]) => h).sort());
    expect([...texts.keys()].sort()).toEqual(names.sort());
    expect(Object.keys(page).sort()).toEqual(PAIRS.map(([, p]) => p).sort());
  });

  it.each(PAIRS)("%s and %s hold the same text", (hostName, pageName) => {
    expect(hostHeader().texts.get(hostName)).toBe(page[pageName]);
  });
});
