// The reader window's flows — open, drops, save, export, zoom, close and the
// view's switches — as a plain factory over the document source, the store
// and the render cache, so they run and are tested without a page.
import type { ThemeState } from "../appearance/themeStore";
import { activeThemeName } from "../appearance/themeStore";
import { buildExportHtml } from "../export/buildExportHtml";
import { composeExport, exportBody } from "../export/composeExport";
import { loadDoc, saveGuarded } from "../outsideChanges";
import { planDrop } from "../pageDrops";
import { stepZoom, TREE_W, writePref, ZOOM } from "../prefs";
import {
  isDirty,
  shownText,
  type ReaderAction,
  type ReaderState,
  type ViewMode,
} from "../readerState";
import type { RenderedDocument } from "../render/document";
import type { RenderCache } from "../render/renderCache";
import type { DiskChange, DocRef, DocSource, DropResult } from "../sources/types";
import { messages } from "../status";
import type { KeyStorage } from "../storage";
import { isMarkdownName } from "../text/names";

export interface FlowDeps {
  readonly fs: DocSource;
  readonly cache: RenderCache<DocRef>;
  /** The store's state as it is now. */
  readonly current: () => ReaderState;
  readonly dispatch: (action: ReaderAction) => void;
  /** The theme state as it is now. */
  readonly themes: () => ThemeState;
  /** Asks the user a yes/no question. */
  readonly confirm: (question: string) => boolean;
  /** Where preferences are stored; null where the page has no storage. */
  readonly storage: KeyStorage | null;
}

export type ReaderFlows = ReturnType<typeof createReaderFlows>;

export function createReaderFlows({
  fs,
  cache,
  current,
  dispatch,
  themes,
  confirm,
  storage,
}: FlowDeps) {
  const openDoc = (ref: DocRef) => {
    if (isDirty(current())) {
      dispatch({ type: "refuseOpen" });
      return;
    }
    loadDoc(fs, ref).then(
      async ({ text, version }) => {
        // A Markdown document is rendered before it goes on show, so the window
        // goes from what it showed to the document in one step, with no empty
        // pane between (a drop, a second launch, the tree, the dialog alike).
        const rendered = isMarkdownName(ref.name) ? await cache.render(ref, text) : null;
        dispatch({ type: "opened", doc: ref, text, version });
        if (rendered?.stopped && current().doc === ref) {
          dispatch({ type: "say", status: messages.renderStopped() });
        }
      },
      (reason: unknown) => dispatch({ type: "readFailed", doc: ref, reason }),
    );
  };

  /** Folder first, then the first document; `items` is null for the host's drops. */
  const takeDrop = (result: DropResult, items: number | null) => {
    const plan = planDrop(result, items);
    if (plan.folder) dispatch({ type: "folderDropped", folder: plan.folder });
    if (plan.open) openDoc(plan.open);
    else if (plan.warn) dispatch({ type: "say", status: messages.nothingDroppable() });
  };

  const openFile = () => {
    if (isDirty(current())) {
      dispatch({ type: "refuseOpen" });
      return;
    }
    fs.openFile().then(
      (ref) => {
        if (ref) openDoc(ref);
      },
      () => {},
    );
  };

  const openFolder = () => {
    fs.openFolder?.().then(
      (folder) => {
        if (folder) dispatch({ type: "folderOpened", folder });
      },
      () => {},
    );
  };

  // One save at a time: each starts from the version the one before it wrote.
  let saves: Promise<void> = Promise.resolve();
  const save = (): Promise<void> => {
    const s = current();
    if (!s.doc || s.buffer === null) return saves;
    const saving = { doc: s.doc, text: s.buffer };
    dispatch({ type: "saveStarted" });
    saves = saves.then(async () => {
      const now = current();
      // A save queued behind another for the same document starts from what that one wrote.
      const known = now.doc === saving.doc ? now.version : s.version;
      try {
        const done = await saveGuarded(fs, saving.doc, saving.text, known, confirm);
        if (done.type === "declined") dispatch({ type: "saveDeclined" });
        else dispatch({ type: "saved", ...saving, outcome: done.outcome, version: done.version });
      } catch (reason) {
        dispatch({ type: "saveFailed", reason });
      }
    });
    return saves;
  };

  const exportHtml = async (): Promise<void> => {
    const s = current();
    if (!s.doc) return;
    const target = s.doc;
    const text = shownText(s);
    // The Markdown renders off the page's thread and under its time limit, or comes from
    // the cache when the view has it already.
    let document: RenderedDocument = { kind: "plain", text };
    if (isMarkdownName(target.name)) {
      const result = await cache.render(target, text);
      if (!result) return;
      document = result.document;
    }
    const theme = themes();
    const options = composeExport({
      doc: target,
      body: exportBody(document),
      working: theme.working,
      themeName: activeThemeName(theme.customs, theme.selectedId, theme.working),
    });
    try {
      const outcome = await fs.exportHtml(target, buildExportHtml(options));
      dispatch({ type: "exported", outcome });
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
    }
  };

  const zoomBy = (step: "in" | "out" | "reset") => {
    const next = stepZoom(current().zoom, step);
    writePref(storage, ZOOM.key, next);
    dispatch({ type: "zoom", zoom: next });
  };

  return {
    openDoc,
    takeDrop,
    openFile,
    openFolder,
    save,
    exportHtml,
    zoomBy,
    diskChanged: (doc: DocRef, change: DiskChange) =>
      dispatch({ type: "diskChanged", doc, change }),
    edit: () => dispatch({ type: "edit" }),
    cancel: () => dispatch({ type: "cancel" }),
    closeFile: () => dispatch({ type: "closeFile" }),
    closeFolder: () => dispatch({ type: "closeFolder" }),
    setCollapsed: (collapsed: ReadonlySet<string>) => dispatch({ type: "collapsed", collapsed }),
    setTreeW: (treeW: number) => {
      writePref(storage, TREE_W.key, treeW);
      dispatch({ type: "treeW", treeW });
    },
    setView: (view: ViewMode) => dispatch({ type: "view", view }),
    input: (text: string) => dispatch({ type: "input", text }),
    /** Part of the rendered document was too large to lay out and is shown as plain text. */
    shownAsText: () => dispatch({ type: "say", status: messages.shownAsText() }),
    flipMode: () => dispatch({ type: "flipMode" }),
    togglePanel: () => dispatch({ type: "togglePanel" }),
    closePanel: () => dispatch({ type: "closePanel" }),
  };
}
