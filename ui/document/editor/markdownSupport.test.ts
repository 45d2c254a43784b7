import { ensureSyntaxTree, LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import { EditorState, type Text } from "@codemirror/state";
import { Tree } from "@lezer/common";
import { classHighlighter, highlightTree } from "@lezer/highlight";
import { beforeAll, describe, expect, it } from "vitest";
import { random, randomChange } from "../../testing/randomEdits";
import { markdownSupport } from "./markdownSupport";

import README from "../../../README.md?raw";
import NOTES from "../preview/__fixtures__/notes.md.txt?raw";

/** `text` over and over, to about `size` characters. */
function repeated(text: string, size: number): string {
  return text.repeat(Math.ceil(size / text.length));
}

/** The syntax tree of the whole of `state`, parsed to its end. */
function wholeTree(state: EditorState): Tree {
  const tree = ensureSyntaxTree(state, state.doc.length, 1e9);
  if (!tree) throw new Error("the parse did not finish");
  return tree;
}

/** The tree of `doc` parsed on its own, from nothing. */
function parsedAfresh(doc: Text): string {
  return wholeTree(EditorState.create({ doc, extensions: markdownSupport() })).toString();
}

/** Every anonymous node of `tree` that is a tree of its own (what groups of blocks are). */
function groups(tree: Tree, into = new Set<Tree>()): Set<Tree> {
  for (const child of tree.children)
    if (child instanceof Tree) {
      if (child.type.isAnonymous) into.add(child);
      groups(child, into);
    }
  return into;
}

/** How much of `tree`, before `end`, lies in nodes found in `old`. */
function takenBefore(tree: Tree, old: Set<Tree>, end: number, at = 0): number {
  let taken = 0;
  tree.children.forEach((child, i) => {
    const from = at + tree.positions[i]!;
    if (from >= end || !(child instanceof Tree)) return;
    if (old.has(child) && from + child.length <= end) taken += child.length;
    else taken += takenBefore(child, old, end, from);
  });
  return taken;
}

/** The classes `highlightTree` gives the text from `from` to `to`, as [from, to, class] spans. */
function spans(tree: Tree, from: number, to: number): [number, number, string][] {
  const out: [number, number, string][] = [];
  highlightTree(tree, classHighlighter, (a, b, cls) => out.push([a, b, cls]), from, to);
  return out;
}

describe("the editor's Markdown parse", () => {
  // The fences' languages in the texts, in before the parse meets them (as
  // the editor has them after their first fence): a language still loading
  // is parsed again in each later parse.
  beforeAll(async () => {
    await Promise.all(
      ["sh", "js"].map((name) => LanguageDescription.matchLanguageName(languages, name)!.load()),
    );
  });

  it.each([
    ["notes", 1, repeated(NOTES, 60_000)],
    ["the README", 2, repeated(README, 60_000)],
    ["front matter and the README", 3, "---\ntitle: Notes\ntags: [a, b]\n---\n" + README],
  ])(
    "after each random edit of %s (seed %d), is the tree of a whole parse",
    (_name, seed, text) => {
      const r = random(seed);
      let state = EditorState.create({ doc: text, extensions: markdownSupport() });
      wholeTree(state);
      for (let i = 0; i < 40; i++) {
        state = state.update({ changes: randomChange(state.doc, r) }).state;
        expect(wholeTree(state).toString(), `after edit ${i}`).toBe(parsedAfresh(state.doc));
      }
    },
    // Eighty whole parses of a long text: a loaded machine needs far more
    // than the default five seconds.
    120_000,
  );

  it("takes the text before a change from the tree before it in groups of blocks, not block by block", () => {
    let state = EditorState.create({
      doc: repeated(README, 400_000),
      extensions: markdownSupport(),
    });
    const before = groups(wholeTree(state));
    const at = state.doc.lineAt(Math.floor(state.doc.length * 0.9)).from;
    state = state.update({ changes: { from: at, insert: "x" } }).state;
    const after = wholeTree(state);
    // Most of what comes before the change is in groups the last tree had.
    expect(takenBefore(after, before, at)).toBeGreaterThan(at / 2);
  });

  // A heading's text past its mark, wherever the README's headings fall.
  const inside = repeated(README, 300_000).indexOf("\n## ", 150_000) + 5;
  it.each([
    ["at the start", 0, 2_000],
    ["in the middle", 150_000, 154_000],
    ["from inside a block", inside, inside + 487],
    ["at the end", 296_000, 300_000],
  ])("highlights a range %s as the highlighting of the whole text does there", (_at, from, to) => {
    const state = EditorState.create({
      doc: repeated(README, 300_000),
      extensions: markdownSupport(),
    });
    const tree = wholeTree(state);
    const end = Math.min(to, state.doc.length);
    const whole = spans(tree, 0, state.doc.length)
      .filter(([a, b]) => b > from && a < end)
      .map(([a, b, cls]): [number, number, string] => [Math.max(a, from), Math.min(b, end), cls]);
    expect(whole.length).toBeGreaterThan(0);
    expect(spans(tree, from, end)).toEqual(whole);
  });
});
