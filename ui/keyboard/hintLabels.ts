// The labels of link hints: one or two letters each, the home row's first,
// and none the beginning of another, so that a label is followed the moment
// it is typed in full.

/** The letters labels are made of, easiest to reach first: the home row, then above, then below. */
export const HINT_LETTERS = "asdfghjklqwertyuiopzxcvbnm";

/**
 * `count` labels in order of preference (give the first to the target the
 * eye meets first). As many as can be single letters are; the rest are two
 * letters whose first is one of the letters left over, so no label begins
 * another. At most `letters.length` squared: targets past that get none.
 */
export function hintLabels(count: number, letters: string = HINT_LETTERS): string[] {
  const n = letters.length;
  const wanted = Math.max(0, Math.min(Math.floor(count), n * n));
  if (wanted <= n) return [...letters.slice(0, wanted)];
  // Each letter given up as a single label begins n two-letter labels instead.
  const singles = Math.floor((n * n - wanted) / (n - 1));
  const labels = [...letters.slice(0, singles)];
  for (const first of letters.slice(singles)) {
    for (const second of letters) {
      if (labels.length === wanted) return labels;
      labels.push(first + second);
    }
  }
  return labels;
}

/** What typing `typed` means among `labels`. */
export type HintMatch =
  /** `typed` is the whole of the label at `index`. */
  | { readonly type: "follow"; readonly index: number }
  /** `typed` begins some labels: wait for more. */
  | { readonly type: "narrow" }
  /** No label begins with `typed`. */
  | { readonly type: "none" };

/** Matches typed letters against the labels, ignoring case (Shift may be held for F). */
export function matchHint(labels: readonly string[], typed: string): HintMatch {
  const want = typed.toLowerCase();
  if (want === "") return { type: "narrow" };
  const index = labels.indexOf(want);
  if (index >= 0) return { type: "follow", index };
  return labels.some((label) => label.startsWith(want)) ? { type: "narrow" } : { type: "none" };
}
