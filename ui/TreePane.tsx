// The folder tree pane: its header with the folder's name and the expand,
// collapse and close buttons, the recursive list of documents and
// directories, and the splitter after it. State belongs to the reader window.
import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import type { DocRef, FolderResult, TreeNode } from "./sources/types";
import { allDirPaths, type FileNode, isOpenEntry, toggled } from "./tree";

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
}

/**
 * One level of the tree; a collapsed directory renders nothing below its row.
 * Nested levels recurse: every source bounds a tree's depth (MAX_TREE_DEPTH).
 */
export function TreeList(props: TreeListProps) {
  const { nodes, collapsed, activePath, activeRef, onToggle, onOpen } = props;
  return (
    <ul class="tree-list">
      {nodes.map((node) => (
        <li key={node.path}>
          {node.kind === "dir" ? (
            <>
              <button
                type="button"
                class="tree-row dir"
                data-tip={node.path}
                onClick={() => onToggle(node.path)}
              >
                <span class="chev">{collapsed.has(node.path) ? "▸" : "▾"}</span>
                <span class="tree-name">{node.name}</span>
              </button>
              {!collapsed.has(node.path) && node.children.length > 0 && (
                <TreeList {...props} nodes={node.children} />
              )}
            </>
          ) : (
            <button
              type="button"
              class="tree-row file"
              data-active={isOpenEntry(node, activePath, activeRef) ? "true" : undefined}
              data-tip={node.path}
              onClick={() => onOpen(node)}
            >
              <span class="tree-name">{node.name}</span>
            </button>
          )}
        </li>
      ))}
    </ul>
  );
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
  return (
    <>
      <aside class="tree" style={{ width: `${treeW}px` }}>
        <div class="tree-head">
          <span data-tip={folder.root}>{folder.root}</span>
          <span class="tree-ops">
            <button
              type="button"
              data-tip="Expand all"
              data-glyph="+"
              onClick={() => setCollapsed(NO_DIRS)}
            >
              ＋
            </button>
            <button
              type="button"
              data-tip="Collapse all"
              data-glyph="−"
              onClick={() => setCollapsed(new Set(allDirs))}
            >
              －
            </button>
            <button
              type="button"
              data-tip="Close folder"

              onClick={props.closeFolder}
            >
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
          />
        </div>
      </aside>
      <div class="splitter" onMouseDown={props.onSplitterDown} />
    </>
  );
}
