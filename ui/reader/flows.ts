// The reader window's flows — open, drops, save, export, zoom, close and the
// view's switches — as a plain factory over the document source, the store
// and the render cache, so they run and are tested without a page.
import type { ThemeState } from "../appearance/themeStore";
import type { Ask } from "../dialog/questions";
import { activeThemeName } from "../appearance/themeStore";
import { buildExportHtml } from "../export/buildExportHtml";
import { composeExport, exportBody } from "../export/composeExport";
import { loadDoc, saveGuarded } from "../outsideChanges";
import { planDrop } from "../pageDrops";
import { EXTENDED_KEY, stepZoom, TREE_W, writePref, ZOOM } from "../prefs";
import {
  isDirty,
  shownText,
  type ReaderAction,
  type ReaderState,
  type ViewMode,
} from "../readerState";
import type { RenderedDocument } from "../render/document";
import type { RenderCache } from "../render/renderCache";
import type { DiskChange, DocRef, DocSource, DropResult, FolderChanges } from "../sources/types";
import { messages } from "../status";
import type { KeyStorage } from "../storage";
import { isMarkdownName } from "../text/names";
import { discardEdits, type Leaving, saveFirst, saveQuestion } from "./questions";

/** The part of `path` after its last "/". */
const basename = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export interface FlowDeps {
  readonly fs: DocSource;
  readonly cache: RenderCache<DocRef>;
  /** The store's state as it is now. */
  readonly current: () => ReaderState;
  readonly dispatch: (action: ReaderAction) => void;
  /** The theme state as it is now. */
  readonly themes: () => ThemeState;
  /** Asks the user a question in the window's dialog. */
  readonly ask: Ask;
  /** Closes the window for good (after its close request was answered here). */
  readonly closeWindow: () => void;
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
  ask,
  closeWindow,
  storage,
}: FlowDeps) {
  /**
   * Runs `go` once unsaved edits would no longer be lost: at once when there
   * are none; else after asking Save, Discard or Cancel — after the save on
   * Save, with `discarding` (the edits the user let go) on Discard, never on
   * Cancel or when the save did not make the document clean.
   */
  const afterEdits = (leaving: Leaving, go: (discarding?: string) => void): Promise<void> => {
    const s = current();
    if (!isDirty(s) || !s.doc || s.buffer === null) {
      go();
      return Promise.resolve();
    }
    const edits = s.buffer;
    return ask(saveFirst(s.doc.name, leaving)).then(async (answer) => {
      if (answer === "discard") return go(edits);
      if (answer !== "save") return;
      await save();
      // A save that failed, was declined or only downloaded leaves the edits unsaved.
      if (!isDirty(current())) go();
    });
  };

  const openDoc = (ref: DocRef): Promise<void> => {
    let read: Promise<void> = Promise.resolve();
    const asked = afterEdits({ kind: "open", other: ref.name }, (discarding) => {
      read = loadDoc(fs, ref).then(
        ({ text, version }) => dispatch({ type: "opened", doc: ref, text, version, discarding }),
        (reason: unknown) => dispatch({ type: "readFailed", doc: ref, reason }),
      );
    });
    return asked.then(() => read);
  };

  /**
   * Folder first, then the first document; `items` is null for the host's
   * drops. `launched` holds the paths given on a command line or a launch,
   * which are reported when none of them could be opened.
   */
  const takeDrop = (
    result: DropResult,
    items: number | null,
    launched: readonly string[] | null = null,
  ) => {
    const plan = planDrop(result, items);
    if (plan.folder) dispatch({ type: "folderDropped", folder: plan.folder });
    if (plan.open) void openDoc(plan.open);
    else if (plan.warn) dispatch({ type: "say", status: messages.nothingDroppable() });
    else if (launched?.length && !plan.folder)
      dispatch({ type: "say", status: messages.cannotOpen(launched.map(basename)) });
  };

  // The file is chosen first: a dismissed dialog asks nothing about the edits.
  const openFile = () => {
    fs.openFile().then(
      (ref) => {
        if (ref) void openDoc(ref);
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

  let closing: Promise<void> | null = null;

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
        const confirm = (question: string) =>
          ask(saveQuestion(question, saving.doc.name)).then((answer) => answer === "yes");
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
      extended: document.kind === "html" && document.extended === true,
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
      dispatch(
        change.kind === "renamed"
          ? { type: "docRenamed", doc, to: change.to }
          : { type: "diskChanged", doc, change },
      ),
    folderChanged: (path: string, changes: FolderChanges) =>
      dispatch({ type: "folderChanged", path, changes }),
    edit: () => dispatch({ type: "edit" }),
    /** Ends editing; edits are dropped only once the user agrees. */
    cancel: (): Promise<void> => {
      const s = current();
      if (!s.doc || !isDirty(s)) {
        dispatch({ type: "cancel" });
        return Promise.resolve();
      }
      return ask(discardEdits(s.doc.name)).then((answer) => {
        if (answer === "discard") dispatch({ type: "cancel" });
      });
    },
    closeFile: (): Promise<void> =>
      current().doc
        ? afterEdits({ kind: "close" }, (discarding) => dispatch({ type: "closeFile", discarding }))
        : Promise.resolve(),
    /**
     * The window is asked to close: "close" at once when nothing would be
     * lost, else "asking" while the question shows; the window closes once
     * the edits are saved or discarded. A request while asking asks nothing more.
     */
    closeRequested: (): "close" | "asking" => {
      if (closing) return "asking";
      if (!isDirty(current())) return "close";
      closing = afterEdits({ kind: "window" }, closeWindow).finally(() => {
        closing = null;
      });
      return "asking";
    },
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
    /** View ▸ Extended Markdown: switches the rendering mode, remembered. */
    toggleExtended: () => {
      const on = !cache.extended;
      writePref(storage, EXTENDED_KEY, on ? "on" : "off");
      cache.setExtended(on);
      dispatch({ type: "say", status: messages.extendedMarkdown(on) });
    },
    togglePanel: () => dispatch({ type: "togglePanel" }),
    closePanel: () => dispatch({ type: "closePanel" }),
  };
}
