// Random edits of a document as a writer makes them, from a seeded
// generator so that a failing run can be repeated: for the tests that check
// an incremental result against a whole one.
import { ChangeSet, type Text } from "@codemirror/state";

/** A small seeded generator, so that a failing run can be repeated. */
export function random(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n: number) => Math.floor(next() * n),
    pick: <T>(a: readonly T[]) => a[Math.floor(next() * a.length)]!,
  };
}

/** What a writer types: text, and the pieces that open, close or join blocks. */
const PIECES = [
  "\n", "\n\n", "\n\n\n", "word ", "x", "```", "```js\n", "~~~\n", "- ", "* ", "1. ", "> ",
  "# ", "## ", "    ", "  ", "\t", "|", " | ", "---", "===", "***", "<div>", "</div>", "<!--",
  "-->", "[site]: https://example.org/new", "[x]: /u", "[x]", "[site]", "*", "**", "_", "`",
  "\\", "<b>", "&amp;", "$", "- [ ] ", "</details>", "<pre>", "</pre>",
]; // prettier-ignore

/** A random change to `doc`: a piece typed, a range deleted, or a range replaced. */
export function randomChange(
  doc: Text,
  r: ReturnType<typeof random>,
  more: readonly string[] = [],
): ChangeSet {
  const at = r.int(doc.length + 1);
  const kind = r.int(4);
  const to = Math.min(doc.length, at + 1 + r.int(kind === 1 ? 120 : 12));
  const insert = kind === 1 ? "" : r.pick([...PIECES, ...more]);
  return ChangeSet.of(kind === 0 ? { from: at, insert } : { from: at, to, insert }, doc.length);
}
