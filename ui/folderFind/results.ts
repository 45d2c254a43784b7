// Find in Folder's results as the pane shows them: documents in the tree's
// order with their lines, gathered batch by batch, the totals, and the lines
// counted one after another for moving through them. Pure.
import type {
  DocRef,
  FolderFindBatch,
  FolderFindSummary,
  FolderFindTotals,
  FoundLine,
  ScanCut,
} from "../sources/types";

/** One document of the results. */
export interface ResultGroup {
  readonly doc: DocRef;
  readonly dir: string;
  /** Lines with a match in it, all of them. */
  readonly count: number;
  /** The matches on them. */
  readonly matches: number;
  readonly lines: readonly FoundLine[];
  /** Why it was not searched, or not to its end. */
  readonly error?: string;
}

export interface FolderResults {
  readonly groups: readonly ResultGroup[];
  readonly totals: FolderFindTotals;
  /** Every document has been through. */
  readonly done: boolean;
  readonly cut?: readonly ScanCut[];
}

const ZERO: FolderFindTotals = {
  files: 0,
  matched: 0,
  lines: 0,
  shown: 0,
  more: 0,
  moreDocs: 0,
  failed: 0,
};

export const NO_RESULTS: FolderResults = { groups: [], totals: ZERO, done: false };

/** The totals of `t`, without anything else it carries. */
export function totalsOf(t: FolderFindTotals): FolderFindTotals {
  const { files, matched, lines, shown, more, moreDocs, failed } = t;
  return { files, matched, lines, shown, more, moreDocs, failed };
}

/** The results with `batch` added: a continued document's lines join its group. */
export function withBatch(r: FolderResults, batch: FolderFindBatch): FolderResults {
  const groups = [...r.groups];
  for (const d of batch.docs) {
    const last = groups[groups.length - 1];
    if (d.continued && last && last.doc.path === d.doc.path) {
      groups[groups.length - 1] = { ...last, lines: [...last.lines, ...d.found] };
      continue;
    }
    const group: ResultGroup = {
      doc: d.doc,
      dir: d.dir,
      count: d.count,
      matches: d.matches,
      lines: d.found,
    };
    groups.push(d.error === undefined ? group : { ...group, error: d.error });
  }
  return { ...r, groups, totals: totalsOf(batch) };
}

/** The results once the search has ended. */
export function finished(r: FolderResults, summary: FolderFindSummary): FolderResults {
  const done = { ...r, totals: totalsOf(summary), done: true };
  return summary.cut?.length ? { ...done, cut: summary.cut } : done;
}

/** Lines shown in all. */
export function lineCount(r: FolderResults): number {
  let n = 0;
  for (const g of r.groups) n += g.lines.length;
  return n;
}

/** The `index`-th line shown, counting through the documents in order; null past the end. */
export function lineAt(
  r: FolderResults,
  index: number,
): { readonly group: ResultGroup; readonly line: FoundLine } | null {
  if (index < 0) return null;
  let at = index;
  for (const group of r.groups) {
    if (at < group.lines.length) return { group, line: group.lines[at]! };
    at -= group.lines.length;
  }
  return null;
}

const plural = (n: number, one: string, many: string) =>
  `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;

/** What a document's badge says: its matches, and the lines they are on. */
export function badgeText(group: ResultGroup): { readonly shown: string; readonly tip: string } {
  const { matches, count } = group;
  return {
    shown: matches.toLocaleString("en-US"),
    tip: `${plural(matches, "match", "matches")} on ${plural(count, "line", "lines")}`,
  };
}

/** "… and N more in M documents" when lines were left out, else null: N counts lines. */
export function moreText(t: FolderFindTotals): string | null {
  if (t.more === 0) return null;
  return `… and ${t.more.toLocaleString("en-US")} more in ${plural(t.moreDocs, "document", "documents")}`;
}

/** What the line under the field says of the results. */
export function summaryText(r: FolderResults): string {
  const { lines, matched, failed } = r.totals;
  let text: string;
  if (lines > 0)
    text = `${plural(lines, "matching line", "matching lines")} in ${plural(matched, "document", "documents")}`;
  else text = r.done ? "No matches" : "Searching…";
  if (lines > 0 && !r.done) text += " so far";
  if (failed > 0) text += ` · ${plural(failed, "document", "documents")} not searched`;
  return text;
}

/**
 * The line's text cut into pieces, each marked or not, in order. Marks that
 * overlap or run past the text are trimmed.
 */
export function markedPieces(
  line: FoundLine,
): { readonly text: string; readonly marked: boolean }[] {
  const out: { text: string; marked: boolean }[] = [];
  let at = 0;
  for (const [s, e] of line.marks) {
    const start = Math.max(at, Math.min(s, line.text.length));
    const end = Math.max(start, Math.min(e, line.text.length));
    if (start > at) out.push({ text: line.text.slice(at, start), marked: false });
    if (end > start) out.push({ text: line.text.slice(start, end), marked: true });
    at = end;
  }
  if (at < line.text.length) out.push({ text: line.text.slice(at), marked: false });
  return out;
}
