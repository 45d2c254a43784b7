// A `srcset` read as the engine reads it (the HTML standard's algorithm,
// through a parser made for it) and written back so that it reads the same.
import parseCandidates from "@prettier/parse-srcset";

/** One candidate of a `srcset`: its address and its width ("480w") or density ("2x"), or none. */
export interface SrcsetCandidate {
  readonly address: string;
  readonly descriptor: string;
}

/**
 * The candidates of `srcset`, each descriptor written anew from its value;
 * null when the list is empty or any candidate is malformed. The engine
 * drops a malformed candidate and keeps the rest, which a page that rewrites
 * addresses cannot vouch for: such a list is left out whole.
 */
export function parseSrcset(srcset: string): SrcsetCandidate[] | null {
  let parsed: ReturnType<typeof parseCandidates>;
  try {
    parsed = parseCandidates(srcset);
  } catch {
    return null;
  }
  const out: SrcsetCandidate[] = [];
  for (const c of parsed) {
    // A height alone is an error to the engine; beside a width it is not used.
    if (c.height && !c.width) return null;
    const descriptor = c.width ? `${c.width.value}w` : c.density ? `${c.density.value}x` : "";
    out.push({ address: c.source.value, descriptor });
  }
  return out;
}

/**
 * A `srcset` of `candidates` that the engine reads back as exactly these:
 * white space in an address (which would end it) and the commas that end one
 * (which the engine would take off) are escaped.
 */
export function srcsetText(candidates: readonly SrcsetCandidate[]): string {
  return candidates
    .map(({ address, descriptor }) => {
      const kept = address
        .replace(/[\t\n\f\r ]/g, (c) => encodeURIComponent(c))
        .replace(/,+$/, (commas) => "%2C".repeat(commas.length));
      return descriptor ? `${kept} ${descriptor}` : kept;
    })
    .join(", ");
}
