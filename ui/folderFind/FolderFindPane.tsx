// The Find in Folder pane, in the tree's place while it is open: the query
// with its match-case, whole-word and regular-expression toggles, the error
// of a query that does not compile, and the results — documents with their
// matching lines, the match marked — moved through with ↑/↓ and opened with
// Enter or a click. Its state is the session's.
import type { JSX } from "preact";
import { useEffect, useRef } from "preact/hooks";
import type { FolderFindSession, FolderFindState } from "./folderFindSession";
import { markedPieces, moreText, summaryText, type ResultGroup } from "./results";
import type { FoundLine } from "../sources/types";
import "./folderFind.css";

/** What the pane says where the folder cannot be searched. */
export const UNAVAILABLE = "Find in Folder needs a folder opened with Open folder…";
/** What it says instead of results found before the folder changed. */
export const STALE = "The folder changed — search again";

export interface FolderFindPaneProps {
  readonly session: FolderFindSession;
  readonly state: FolderFindState;
  /** The pane's width in CSS pixels (the tree's). */
  readonly width: number;
  /** Opens `group`'s document at `line`. */
  readonly onOpen: (group: ResultGroup, line: FoundLine) => void;
  readonly onSplitterDown: (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void;
}

const lineId = (index: number) => `ff-line-${index}`;

function Line({
  line,
  index,
  selected,
  onChoose,
}: {
  line: FoundLine;
  index: number;
  selected: boolean;
  onChoose: (index: number) => void;
}) {
  return (
    <div
      id={lineId(index)}
      class="ff-line"
      role="option"
      aria-selected={selected}
      data-active={selected ? "true" : undefined}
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

export function FolderFindPane({
  session,
  state,
  width,
  onOpen,
  onSplitterDown,
}: FolderFindPaneProps) {
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, [state.focus]);

  // The chosen line stays in sight as it moves.
  useEffect(() => {
    if (state.selected < 0) return;
    list.current
      ?.querySelector(`#${lineId(state.selected)}`)
      ?.scrollIntoView?.({ block: "nearest" });
  }, [state.selected]);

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
      data-tip={label}
      aria-label={label}
      aria-pressed={query[name]}
      data-on={query[name] ? "true" : undefined}
      onClick={() => session.setToggles({ [name]: !query[name] })}
    >
      {glyph}
    </button>
  );

  let index = 0;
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
              data-tip="Close (Esc)"
              aria-label="Close Find in Folder"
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
          {shown &&
            results.groups.map((group) => (
              <div class="ff-group" role="group" aria-label={group.doc.name} key={group.doc.path}>
                <div class="ff-doc" data-tip={group.doc.path}>
                  <span class="ff-name">{group.doc.name}</span>
                  {group.dir !== "" && <span class="ff-dir">{group.dir}</span>}
                  {group.count > 0 && (
                    <span class="ff-count">{group.count.toLocaleString("en-US")}</span>
                  )}
                </div>
                {group.error && <p class="ff-failed">{group.error}</p>}
                {group.lines.map((line) => {
                  const at = index++;
                  return (
                    <Line
                      key={at}
                      line={line}
                      index={at}
                      selected={at === selected}
                      onChoose={choose}
                    />
                  );
                })}
              </div>
            ))}
          {more && <p class="ff-more">{more}</p>}
        </div>
      </aside>
      <div class="splitter" onMouseDown={onSplitterDown} />
    </>
  );
}
