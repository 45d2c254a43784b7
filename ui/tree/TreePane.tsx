// The folder tree pane: its header with the folder's name and the expand,
// collapse and close buttons, the recursive list of documents and
// directories (a tree for assistive technology, moved through with the
// arrow keys), and the splitter after it. State belongs to the reader window.
import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import type { DocRef, FolderResult, TreeNode } from "../sources/types";
import { named } from "../tooltip/named";
import { allDirPaths, type FileNode, isOpenEntry, isShownEntry, toggled } from "./tree";

export interface TreeListProps {
  readonly nodes: readonly TreeNode[];
  /** Paths of the collapsed directories; every other directory shows expanded. */
  readonly collapsed: ReadonlySet<string>;
  /** The open document's path: its row carries `data-active`. */
  readonly activePath: string | null;
  /** The open document's ref, telling apart entries whose paths are shown alike. */
  readonly activeRef?: unknown;
  readonly onToggle: (path: string) => void;
  readonly onOpen: (entry: FileNode) => void;
  /** The entry that takes the focus when the tree is tabbed into. */
  readonly tabStop?: string | null;
  /** Nesting level, 1 for the folder's own entries. */
  readonly level?: number;
  /** The tree's accessible name (the folder's name), at level 1. */
  readonly label?: string;
}

/**
 * One level of the tree; a collapsed directory renders nothing below its row.
 * Nested levels recurse: every source bounds a tree's depth (MAX_TREE_DEPTH).
 * For assistive technology it is a tree of tree items (each directory's
 * children a group) that the arrow keys move through (`onTreeKey`).
 */
export function TreeList(props: TreeListProps) {
  const { nodes, collapsed, activePath, activeRef, onToggle, onOpen } = props;
  const level = props.level ?? 1;
  const tabStop = props.tabStop === undefined ? (nodes[0]?.path ?? null) : props.tabStop;
  return (
    <ul
      class="tree-list"
      role={level === 1 ? "tree" : "group"}
      aria-label={level === 1 ? props.label : undefined}
      onKeyDown={level === 1 ? onTreeKey : undefined}
    >
      {nodes.map((node) => {
        const open = node.kind === "dir" && !collapsed.has(node.path);
        const active = node.kind === "file" && isOpenEntry(node, activePath, activeRef);
        return (
          <li
            key={node.path}
            role="treeitem"
            aria-label={node.name}
            aria-level={level}
            aria-expanded={node.kind === "dir" ? open : undefined}
            aria-selected={node.kind === "file" ? active : undefined}
            tabIndex={node.path === tabStop ? 0 : -1}
          >
            {node.kind === "dir" ? (
              <>
                <div
                  class="tree-row dir"
                  data-tip={node.path}
                  onClick={(e) => choose(e, () => onToggle(node.path))}
                >
                  <span class="chev" aria-hidden="true">
                    {open ? "▾" : "▸"}
                  </span>
                  <span class="tree-name">{node.name}</span>
                </div>
                {open && node.children.length > 0 && (
                  <TreeList {...props} nodes={node.children} level={level + 1} tabStop={tabStop} />
                )}
              </>
            ) : (
              <div
                class="tree-row file"
                data-active={active ? "true" : undefined}
                data-tip={node.path}
                onClick={(e) => choose(e, () => onOpen(node))}
              >
                <span class="tree-name">{node.name}</span>
              </div>
            )}
          </li>
        );
      })}
    </ul>
  );
}

/** A row chosen with the pointer: its tree item takes the focus, then the row acts. */
function choose(event: JSX.TargetedMouseEvent<HTMLDivElement>, act: () => void): void {
  moveFocus(event.currentTarget.parentElement);
  act();
}

/** Focuses `item` and makes it the one tree item reached by Tab. */
function moveFocus(item: Element | null | undefined): void {
  if (!(item instanceof HTMLElement)) return;
  const tree = item.closest('[role="tree"]');
  for (const other of tree?.querySelectorAll<HTMLElement>('[role="treeitem"][tabindex="0"]') ?? [])
    other.tabIndex = -1;
  item.tabIndex = 0;
  item.focus();
}

/** The arrow keys, Home and End move among the visible items; Enter and Space act. */
function onTreeKey(event: JSX.TargetedKeyboardEvent<HTMLUListElement>): void {
  const item = (event.target as Element).closest<HTMLElement>('[role="treeitem"]');
  if (!item) return;
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="treeitem"]')];
  const at = items.indexOf(item);
  const expanded = item.getAttribute("aria-expanded");
  const row = item.querySelector<HTMLElement>(":scope > .tree-row");
  const parent = item.parentElement?.closest<HTMLElement>('[role="treeitem"]');
  let to: Element | null | undefined;
  switch (event.key) {
    case "ArrowDown":
      to = items[at + 1];
      break;
    case "ArrowUp":
      to = items[at - 1];
      break;
    case "Home":
      to = items[0];
      break;
    case "End":
      to = items[items.length - 1];
      break;
    case "ArrowRight":
      if (expanded === "false") row?.click();
      else if (expanded === "true") to = item.querySelector('[role="treeitem"]');
      else return;
      break;
    case "ArrowLeft":
      if (expanded === "true") row?.click();
      else to = parent;
      break;
    case "Enter":
    case " ":
      row?.click();
      break;
    default:
      return;
  }
  event.preventDefault();
  if (to) moveFocus(to);
}

export interface TreePaneProps {
  readonly folder: FolderResult;
  readonly collapsed: ReadonlySet<string>;
  readonly setCollapsed: (collapsed: ReadonlySet<string>) => void;
  /** The pane's width in CSS pixels. */
  readonly treeW: number;
  /** The open document, whose row is marked. */
  readonly active: DocRef | null;
  readonly openDoc: (doc: DocRef) => void;
  readonly closeFolder: () => void;
  /** A press of the mouse button on the splitter: the drag itself is the window's. */
  readonly onSplitterDown: (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void;
}

const NO_DIRS: ReadonlySet<string> = new Set();

export function TreePane(props: TreePaneProps) {
  const { folder, collapsed, setCollapsed, treeW, active, openDoc } = props;
  // Built again only when another folder is shown, however often rows are toggled.
  const allDirs = useMemo(() => allDirPaths(folder.tree), [folder]);
  const onToggle = (path: string) => setCollapsed(toggled(collapsed, path));
  const onOpen = (entry: FileNode) =>
    openDoc({ name: entry.name, path: entry.path, ref: entry.ref });
  // Tab reaches the open document's entry while it shows, else the first.
  const tabStop =
    active && isShownEntry(folder.tree, collapsed, active.path)
      ? active.path
      : (folder.tree[0]?.path ?? null);
  return (
    <>
      <aside class="tree" style={{ width: `${treeW}px` }}>
        <div class="tree-head">
          <span data-tip={folder.root}>{folder.root}</span>
          <span class="tree-ops">
            <button
              type="button"
              {...named("Expand all")}
              data-glyph="+"
              onClick={() => setCollapsed(NO_DIRS)}
            >
              ＋
            </button>
            <button
              type="button"
              {...named("Collapse all")}
              data-glyph="−"
              onClick={() => setCollapsed(new Set(allDirs))}
            >
              －
            </button>
            <button type="button" {...named("Close folder")} onClick={props.closeFolder}>
              ✕
            </button>
          </span>
        </div>
        <div class="tree-scroll">
          <TreeList
            nodes={folder.tree}
            collapsed={collapsed}
            activePath={active?.path ?? null}
            activeRef={active?.ref}
            onToggle={onToggle}
            onOpen={onOpen}
            tabStop={tabStop}
            label={folder.root}
          />
        </div>
      </aside>
      <div class="splitter" onMouseDown={props.onSplitterDown} />
    </>
  );
}
