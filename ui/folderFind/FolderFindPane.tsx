// The Find in Folder pane, in the tree's place while it is open: the query
// with its match-case, whole-word and regular-expression toggles, the error
// of a query that does not compile, and the results — documents with their
// matching lines, the match marked — moved through with ↑/↓ and opened with
// Enter or a click. Its state is the session's.
import type { JSX, RefObject } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { FolderFindSession } from "./folderFindSession";
import { useFolderFindState } from "./useFolderFind";
import {
  badgeText,
  markedPieces,
  moreText,
  summaryText,
  type FolderResults,
  type ResultGroup,
} from "./results";
import { layoutRows, rowsInView, scrollToLine, type Row } from "./rows";
import type { FoundLine } from "../sources/types";
import { named } from "../tooltip/named";
import "./folderFind.css";

/** What the pane says where the folder cannot be searched. */
export const UNAVAILABLE = "Find in Folder needs a folder opened with Open folder…";
/** What it says instead of results found before the folder changed. */
export const STALE = "The folder changed — search again";

export interface FolderFindPaneProps {
  readonly session: FolderFindSession;
  /** The pane's width in CSS pixels (the tree's). */
  readonly width: number;
  /** Opens `group`'s document at `line`. */
  readonly onOpen: (group: ResultGroup, line: FoundLine) => void;
  readonly onSplitterDown: (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void;
}

const lineId = (index: number) => `ff-line-${index}`;

/** Rows drawn beyond the band in sight, above and below it (CSS pixels). */
const MARGIN = 400;
/** The band assumed where the list has no size yet (not laid out). */
const UNMEASURED = 800;

function LineRow({
  row,
  top,
  selected,
  total,
  onChoose,
}: {
  row: Extract<Row, { kind: "line" }>;
  top: number;
  selected: boolean;
  total: number;
  onChoose: (index: number) => void;
}) {
  const { line, index, group } = row;
  return (
    <div
      id={lineId(index)}
      class="ff-line"
      role="option"
      aria-selected={selected}
      aria-setsize={total}
      aria-posinset={index + 1}
      aria-label={`${group.doc.name}, line ${line.line}: ${line.text}`}
      data-active={selected ? "true" : undefined}
      style={{ top: `${top}px` }}
      onMouseDown={(e) => e.preventDefault()}
      onClick={() => onChoose(index)}
    >
      <span class="ff-num">{line.line}</span>
      <span class="ff-text">
        {line.column > 0 && "…"}
        {markedPieces(line).map((p, i) => (p.marked ? <mark key={i}>{p.text}</mark> : p.text))}
        {line.tail && "…"}
      </span>
    </div>
  );
}

/** A document's number of matches, with the lines they are on as its tooltip. */
function Badge({ group }: { group: ResultGroup }) {
  const { shown, tip } = badgeText(group);
  return (
    <span class="ff-count" data-tip={tip}>
      {shown}
    </span>
  );
}

/**
 * The rows of the results in sight (and a margin), at their places in a
 * block as tall as all of them: a thousand lines cost what a screenful does.
 * `list` is the scrolling element.
 */
function ResultRows({
  results,
  selected,
  list,
  onChoose,
}: {
  results: FolderResults;
  selected: number;
  list: RefObject<HTMLDivElement>;
  onChoose: (index: number) => void;
}) {
  const layout = useMemo(() => layoutRows(results.groups), [results.groups]);
  const [view, setView] = useState({ top: 0, height: 0 });
  useEffect(() => {
    const el = list.current;
    if (!el) return undefined;
    let frame = 0;
    const measure = () => {
      frame = 0;
      setView((v) =>
        v.top === el.scrollTop && v.height === el.clientHeight
          ? v
          : { top: el.scrollTop, height: el.clientHeight },
      );
    };
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    el.addEventListener("scroll", later, { passive: true });
    const resized = typeof ResizeObserver === "function" ? new ResizeObserver(later) : null;
    resized?.observe(el);
    return () => {
      el.removeEventListener("scroll", later);
      resized?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [list]);

  // The chosen line stays in sight as it moves.
  useEffect(() => {
    const el = list.current;
    if (!el || selected < 0) return;
    const to = scrollToLine(layout, selected, el.scrollTop, el.clientHeight || UNMEASURED);
    if (to !== el.scrollTop) el.scrollTop = to;
  }, [selected]);

  const [from, to] = rowsInView(layout, view.top, view.height || UNMEASURED, MARGIN);
  const total = layout.lineRows.length;
  const drawn: JSX.Element[] = [];
  for (let i = from; i < to; i++) {
    const row = layout.rows[i]!;
    const top = layout.tops[i]!;
    if (row.kind === "line") {
      drawn.push(
        <LineRow
          key={`l${row.index}`}
          row={row}
          top={top}
          selected={row.index === selected}
          total={total}
          onChoose={onChoose}
        />,
      );
    } else if (row.kind === "doc") {
      const { group } = row;
      drawn.push(
        <div
          key={`d${i}`}
          class="ff-doc"
          role="presentation"
          data-tip={group.doc.path}
          style={{ top: `${top}px` }}
        >
          <span class="ff-name">{group.doc.name}</span>
          {group.dir !== "" && <span class="ff-dir">{group.dir}</span>}
          {group.matches > 0 && <Badge group={group} />}
        </div>,
      );
    } else {
      drawn.push(
        <p key={`n${i}`} class="ff-failed" role="presentation" style={{ top: `${top}px` }}>
          {row.group.error}
        </p>,
      );
    }
  }
  return (
    <div class="ff-rows" style={{ height: `${layout.height}px` }}>
      {drawn}
    </div>
  );
}

export function FolderFindPane({ session, width, onOpen, onSplitterDown }: FolderFindPaneProps) {
  const state = useFolderFindState(session);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, [state.focus]);

  const openChosen = () => {
    const chosen = session.chosen();
    if (chosen) onOpen(chosen.group, chosen.line);
  };
  const choose = (index: number) => {
    session.select(index);
    openChosen();
  };

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      session.close();
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      session.move(event.key === "ArrowDown" ? 1 : -1);
    } else if (event.key === "Enter" && event.target === field.current) {
      event.preventDefault();
      const chosen = session.submit();
      if (chosen) onOpen(chosen.group, chosen.line);
    }
  };

  const { query, results, error, stale, unavailable, selected } = state;
  const toggle = (name: "matchCase" | "wholeWord" | "regex", label: string, glyph: string) => (
    <button
      type="button"
      class="find-toggle"
      {...named(label)}
      aria-pressed={query[name]}
      data-on={query[name] ? "true" : undefined}
      onClick={() => session.setToggles({ [name]: !query[name] })}
    >
      {glyph}
    </button>
  );

  const shown = results && !stale && !unavailable;
  const status = unavailable ? UNAVAILABLE : shown ? summaryText(results) : "";
  const more = shown ? moreText(results.totals) : null;
  return (
    <>
      <aside
        class="tree folder-find"
        style={{ width: `${width}px` }}
        role="search"
        aria-label="Find in Folder"
        onKeyDown={onKeyDown}
      >
        <div class="tree-head">
          <span>Find in Folder</span>
          <span class="tree-ops">
            <button
              type="button"
              {...named("Close Find in Folder (Esc)")}
              onClick={() => session.close()}
            >
              ✕
            </button>
          </span>
        </div>
        <div class="ff-query">
          <input
            ref={field}
            class="ff-field"
            type="text"
            aria-label="Find in the folder"
            placeholder="Find in the folder"
            spellcheck={false}
            value={query.query}
            role="combobox"
            aria-expanded={shown ? "true" : "false"}
            aria-controls="ff-results"
            aria-activedescendant={shown && selected >= 0 ? lineId(selected) : undefined}
            aria-invalid={error ? "true" : undefined}
            aria-describedby={error ? "ff-error" : undefined}
            onInput={(e) => session.setQuery(e.currentTarget.value)}
          />
          <span class="ff-toggles">
            {toggle("matchCase", "Match case", "Aa")}
            {toggle("wholeWord", "Whole words", "W")}
            {toggle("regex", "Regular expression", ".*")}
          </span>
        </div>
        {error && (
          <p id="ff-error" class="ff-error" role="alert">
            {error}
          </p>
        )}
        <p class="ff-status" aria-live="polite" hidden={status === ""}>
          {status}
        </p>
        {stale && (
          <div class="ff-stale">
            <p>{STALE}</p>
            <button type="button" onClick={() => session.search()}>
              Search again
            </button>
          </div>
        )}
        <div
          class="tree-scroll ff-results"
          id="ff-results"
          role="listbox"
          aria-label="Results"
          ref={list}
        >
          {shown && (
            <ResultRows results={results} selected={selected} list={list} onChoose={choose} />
          )}
          {more && <p class="ff-more">{more}</p>}
        </div>
      </aside>
      <div class="splitter" onMouseDown={onSplitterDown} />
    </>
  );
}
