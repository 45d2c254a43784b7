// Font lists as this machine lays them out. The lists name families of several
// systems, and the engine looks each one up again for every new size, weight
// and style a screen uses, a family that is not installed costing as much as
// one that is. Before its first layout the page asks the host which of the
// families it names resolve to nothing here and leaves those out of its own
// lists and of the themes it applies: the same faces, fewer lookups.
// Stored themes and exports keep their lists as written.
import type { HostBridge } from "../sources/types";
import { FONT_STACKS } from "./presets";

/** Keywords a font list may hold that are not families looked up by name. */
const KEYWORDS = new Set([
  "serif",
  "sans-serif",
  "monospace",
  "cursive",
  "fantasy",
  "math",
  "emoji",
  "fangsong",
  "system-ui",
  "ui-serif",
  "ui-sans-serif",
  "ui-monospace",
  "ui-rounded",
  "inherit",
  "initial",
  "unset",
  "revert",
  "revert-layer",
  "default",
]);

const IDENT = String.raw`-?[_a-zA-Z\u00a0-\uffff][-_a-zA-Z0-9\u00a0-\uffff]*`;
const UNQUOTED = new RegExp(`^${IDENT}(?:\\s+${IDENT})*$`);
const QUOTED = /^(?:"([^"\\]*)"|'([^'\\]*)')$/;

/** The parts of a font list between its commas (commas in quotes stay in their part). */
function parts(list: string): string[] {
  const out: string[] = [];
  let quote = "";
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (quote) {
      if (c === "\\") i++;
      else if (c === quote) quote = "";
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ",") {
      out.push(list.slice(start, i));
      start = i + 1;
    }
  }
  out.push(list.slice(start));
  return out;
}

/**
 * The family a part of a font list names, or null when it names none by itself
 * (a generic keyword, a `var()` or a piece of one, anything unusual).
 */
export function familyOf(part: string): string | null {
  const text = part.trim();
  const quoted = QUOTED.exec(text);
  if (quoted) return quoted[1] ?? quoted[2] ?? null;
  if (!UNQUOTED.test(text)) return null;
  const name = text.replace(/\s+/g, " ");
  return KEYWORDS.has(name.toLowerCase()) ? null : name;
}

/** The families `list` names, in order. */
export function familiesOf(list: string): string[] {
  return parts(list)
    .map(familyOf)
    .filter((f): f is string => f !== null);
}

/**
 * `list` without the parts naming a family of `unresolved` (names in lower
 * case). Unchanged when nothing is left out, or when nothing would be left.
 */
export function withoutFamilies(list: string, unresolved: ReadonlySet<string>): string {
  const all = parts(list);
  const kept = all.filter((part) => {
    const family = familyOf(part);
    return family === null || !unresolved.has(family.toLowerCase());
  });
  if (kept.length === all.length || kept.length === 0) return list;
  return kept.map((part) => part.trim()).join(", ");
}

/** The custom properties holding the page's own font lists (palette.css). */
export const LIST_PROPERTIES = ["--ui-font", "--mono-font", "--math-font"] as const;

let unresolvedHere: ReadonlySet<string> = new Set();

/** A theme's font list as the page lays it out here. */
export function laidOutFamilies(list: string): string {
  return unresolvedHere.size === 0 ? list : withoutFamilies(list, unresolvedHere);
}

/**
 * Asks the host which families of the page's font lists (`root`'s list
 * properties and the theme font stacks) this system lacks, and leaves them out
 * of those properties and of the themes the page applies from then on. A host
 * that refuses or answers nothing usable leaves every list as written.
 */
export async function fitFamiliesToHost(
  bridge: HostBridge,
  root: HTMLElement = document.documentElement,
): Promise<void> {
  const computed = getComputedStyle(root);
  const lists = LIST_PROPERTIES.map((name) => [name, computed.getPropertyValue(name)] as const);
  const named = new Map<string, string>();
  for (const list of [...lists.map(([, list]) => list), ...FONT_STACKS.map((s) => s.family)]) {
    for (const family of familiesOf(list)) {
      if (!named.has(family.toLowerCase())) named.set(family.toLowerCase(), family);
    }
  }
  let answer: unknown;
  try {
    answer = await bridge.invoke("shell:fonts.unresolved", { families: [...named.values()] });
  } catch {
    return;
  }
  if (!Array.isArray(answer)) return;
  const unresolved = new Set(
    answer.filter((f): f is string => typeof f === "string").map((f) => f.toLowerCase()),
  );
  if (unresolved.size === 0) return;
  unresolvedHere = unresolved;
  for (const [name, list] of lists) {
    const fitted = withoutFamilies(list, unresolved);
    if (fitted !== list) root.style.setProperty(name, fitted);
  }
}

/** Forgets what the host answered (between tests). */
export function resetFamiliesForTest(): void {
  unresolvedHere = new Set();
}
