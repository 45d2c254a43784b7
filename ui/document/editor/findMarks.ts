// The find bar's matches in the editor: marked where the editor draws its
// lines (a few hundred at most, however many there are), the current one
// apart, until the text changes.
import { StateEffect, type Extension, type Range } from "@codemirror/state";
import { Decoration, type DecorationSet, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { firstAtOrAfter, type Matches } from "../../find/search";

/** The most matches marked in one drawn range of lines. */
const MARK_MAX = 600;

const match = Decoration.mark({ class: "find-match" });
const current = Decoration.mark({ class: "find-match-current" });

interface Marked {
  readonly matches: Matches;
  readonly current: number;
}

/** Sets the matches to mark, or takes them away (null). */
export const setMatches = StateEffect.define<Marked | null>();

class FindMarks {
  decorations: DecorationSet = Decoration.none;
  private marked: Marked | null = null;

  update(update: ViewUpdate): void {
    let changed = false;
    for (const tr of update.transactions) {
      for (const effect of tr.effects) {
        if (effect.is(setMatches)) {
          this.marked = effect.value;
          changed = true;
        }
      }
    }
    if (update.docChanged && this.marked) {
      this.marked = null;
      changed = true;
    }
    if (!changed && !update.viewportChanged) return;
    this.decorations = this.draw(update);
  }

  private draw({ view }: ViewUpdate): DecorationSet {
    const marked = this.marked;
    if (!marked) return Decoration.none;
    const { starts, ends } = marked.matches;
    const ranges: Range<Decoration>[] = [];
    for (const { from, to } of view.visibleRanges) {
      // A match that begins before the range and reaches into it counts too.
      let i = Math.max(0, firstAtOrAfter(starts, from) - 1);
      for (let n = 0; i < starts.length && starts[i]! < to && n < MARK_MAX; i++, n++) {
        if (ends[i]! <= from) continue;
        ranges.push((i === marked.current ? current : match).range(starts[i]!, ends[i]!));
      }
    }
    return Decoration.set(ranges, true);
  }
}

export function findMarks(): Extension {
  return ViewPlugin.fromClass(FindMarks, { decorations: (plugin) => plugin.decorations });
}
