// The reader window's flows — open, drops, save, export, zoom, close and the
// view's switches — as a plain factory over the document source, the store
// and the render cache, so they run and are tested without a page.
import type { ThemeState } from "../appearance/themeStore";
import { bufferText, type EditBuffer } from "../editor/editBuffer";
import type { Ask } from "../dialog/questions";
import { activeThemeName } from "../appearance/themeStore";
import type { LinkAction } from "../links";
import { loadDoc, saveGuarded } from "../outsideChanges";
import { planDrop } from "../pageDrops";
import {
  EXTENDED_KEY,
  HTTP_IMAGES_KEY,
  REMOTE_IMAGES_KEY,
  OUTLINE_KEY,
  SINGLE_KEYS_KEY,
  stepZoom,
  TREE_W,
  writePref,
  ZOOM,
  type UiMode,
} from "../prefs";
import {
  isDirty,
  shownText,
  type HelpWindow,
  type ReaderAction,
  type ReaderState,
  type ViewMode,
} from "./store";
import type { RenderedDocument } from "../render/document";
import type { RenderCache } from "../render/renderCache";
import type {
  DiskChange,
  DocRef,
  DocSource,
  DropResult,
  ExportPlace,
  FolderChanges,
  FolderResult,
} from "../sources/types";
import { messages } from "../status";
import type { KeyStorage } from "../storage";
import { isMarkdownName } from "../text/names";
import { discardEdits, type Leaving, saveFirst, saveQuestion } from "./questions";
import { sameDoc, stepTarget } from "./history";
import type { Places } from "./places";
import { entryDoc, type RecentEntry, type RecentStore } from "./recent";

/** The part of `path` after its last "/". */
const basename = (path: string) => path.slice(path.lastIndexOf("/") + 1);

/** What the flows need of the document pane: where the reader is, and moves within it. */
export interface PanePlaces {
  scrollTop(): number;
  scrollTo(top: number): void;
  /** Scrolls to the place a fragment names and focuses it; false when none has that name. */
  goTo(fragment: string): boolean;
}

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
  /** The memory between runs, where the source's refs last beyond this run. */
  readonly memory?: RecentStore | undefined;
  /** Prints the page (the print look shows the document alone). */
  readonly print?: () => void;
  /**
   * Lays out all of the document on show (only what is near the reader is
   * otherwise); resolves once it is in, its diagrams drawn.
   */
  readonly layOut?: () => Promise<void>;
  /** The document pane; without it nothing moves within a document and places are 0. */
  readonly pane?: PanePlaces;
  /** Where each document opens again; without it, at the top. */
  readonly places?: Places;
}

/** The name a file: URL's last segment shows. */
function fileName(url: string): string {
  const path = new URL(url).pathname.replace(/\/$/, "");
  const segment = path.slice(path.lastIndexOf("/") + 1);
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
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
  pane,
  places,
  memory,
  print,
  layOut,
}: FlowDeps) {
  /**
   * Runs `go` once unsaved edits would no longer be lost: at once when there
   * are none; else after asking Save, Discard or Cancel — after the save on
   * Save, with `discarding` (the edits the user let go) on Discard, never on
   * Cancel or when the save did not make the document clean.
   */
  const afterEdits = (leaving: Leaving, go: (discarding?: EditBuffer) => void): Promise<void> => {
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

  const scrollTop = () => pane?.scrollTop() ?? 0;

  /**
   * Reads `ref` and shows it, as a new history entry or the entry `move`;
   * `discarding` holds the edits the user let go for it.
   */
  const load = (ref: DocRef, move?: number, discarding?: EditBuffer): Promise<void> =>
    loadDoc(fs, ref).then(
      ({ text, version }) => {
        // What is on show is still the document being left.
        const left = scrollTop();
        dispatch({
          type: "opened",
          doc: ref,
          text,
          version,
          left,
          ...(move === undefined ? {} : { move }),
          ...(discarding === undefined ? {} : { discarding }),
        });
      },
      (reason: unknown) => dispatch({ type: "readFailed", doc: ref, reason }),
    );

  /**
   * Opens `ref` once unsaved edits would no longer be lost (see `afterEdits`),
   * as a new history entry or the entry `move`; `before` runs just before it
   * is read. Resolves once it is shown, or once nothing is opened.
   */
  const openAt = (ref: DocRef, move?: number, before?: () => void): Promise<void> => {
    let read: Promise<void> = Promise.resolve();
    const asked = afterEdits({ kind: "open", other: ref.name }, (discarding) => {
      before?.();
      read = load(ref, move, discarding);
    });
    return asked.then(() => read);
  };

  const openDoc = (ref: DocRef): Promise<void> => openAt(ref);

  /** A move within the open document to the place `fragment` names, as a history entry. */
  const goToFragment = (fragment: string) => {
    const left = scrollTop();
    if (pane?.goTo(fragment)) dispatch({ type: "visited", left });
  };

  /** Hands a local file or folder to the desktop, where the source can. */
  const openOutside = async (url: string): Promise<void> => {
    const name = fileName(url);
    if (!fs.openOutside) {
      dispatch({ type: "say", status: messages.outsideUnavailable(name) });
      return;
    }
    try {
      await fs.openOutside(url);
      dispatch({ type: "say", status: messages.openedOutside(name) });
    } catch (reason) {
      dispatch({ type: "say", status: messages.outsideRefused(name, reason) });
    }
  };

  /** Opens the document a link names, at its fragment; the open document itself just moves. */
  const openLinked = async (from: DocRef, url: string, fragment: string | null): Promise<void> => {
    if (!fs.linkTarget) return;
    let target;
    try {
      target = await fs.linkTarget(from, url);
    } catch (reason) {
      dispatch({ type: "say", status: messages.readFailed(fileName(url), reason) });
      return;
    }
    if (target.kind === "missing") {
      dispatch({ type: "say", status: messages.linkMissing(target.path) });
      return;
    }
    if (target.kind === "other") {
      await openOutside(url);
      return;
    }
    if (sameDoc(target.doc, current().doc)) {
      if (fragment !== null) goToFragment(fragment);
      return;
    }
    const doc = target.doc;
    // Without a fragment it opens where the reader left it, if anywhere.
    await openAt(doc, undefined, () => {
      if (fragment !== null) places?.expect(doc, { fragment });
    });
  };

  /** What a click on a link of the open document asks for (other than the web). */
  const followLink = (action: LinkAction) => {
    const from = current().doc;
    if (!from) return;
    if (action.type === "fragment") goToFragment(action.id);
    else if (action.type === "document") void openLinked(from, action.url, action.fragment);
    else if (action.type === "file") void openOutside(action.url);
  };

  /** One step through the history: a move within the open document, or another document read again. */
  const step = (direction: -1 | 1) => {
    const s = current();
    const target = stepTarget(s.history, direction);
    if (!target) return;
    const { entry, to } = target;
    if (sameDoc(entry.doc, s.doc)) {
      const left = scrollTop();
      pane?.scrollTo(entry.top);
      dispatch({ type: "moved", to, left });
      return;
    }
    void openAt(entry.doc, to, () => places?.expect(entry.doc, { top: entry.top }));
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
    const saving = { doc: s.doc, text: bufferText(s.buffer) };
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
    // Where it goes is asked first, where the source can, so links are written relative to it.
    let to: ExportPlace | undefined;
    try {
      const picked = fs.pickExport ? await fs.pickExport(target) : undefined;
      if (picked === null) {
        dispatch({ type: "exported", outcome: { mode: "cancelled" } });
        return;
      }
      to = picked;
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
      return;
    }
    let exporting: typeof import("../export/exportDocument");
    try {
      exporting = await import("../export/exportDocument");
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
      return;
    }
    const { buildExportHtml, composeExport, diagramsDrawn, exportBody, selfContained } = exporting;
    // A diagram still being drawn goes in drawn, not as its source.
    await diagramsDrawn();
    const images = fs.imagesOf?.(target) ?? null;
    const body = await selfContained(exportBody(document), {
      base: fs.docBase?.(target) ?? null,
      to: to?.url ?? null,
      data: images ? (url) => images.data(url) : null,
    }).finally(() => images?.dispose());
    const theme = themes();
    const options = composeExport({
      doc: target,
      body: body.html,
      working: theme.working,
      themeName: activeThemeName(theme.customs, theme.selectedId, theme.working),
      extended: document.kind === "html" && document.extended === true,
    });
    try {
      const html = buildExportHtml(options);
      const outcome = await (to ? fs.exportHtml(target, html, to) : fs.exportHtml(target, html));
      dispatch({ type: "exported", outcome, linked: body.linked });
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
    }
  };

  const setRemotePrefs = (prefs: { always?: boolean; http?: boolean }) => {
    if (prefs.always !== undefined) writePref(storage, REMOTE_IMAGES_KEY, String(prefs.always));
    if (prefs.http !== undefined) writePref(storage, HTTP_IMAGES_KEY, String(prefs.http));
    dispatch({ type: "remotePrefs", ...prefs });
  };

  /** A remembered document or folder that is gone: dropped from the memory, with a message. */
  const missing = (entry: RecentEntry) => {
    memory?.forget(entry);
    dispatch({ type: "say", status: messages.recentMissing(entry.name) });
  };

  /** Whether `doc` is gone from its source (a source that cannot tell says it is not). */
  const isMissing = async (doc: DocRef) => {
    try {
      return fs.docVersion !== undefined && (await fs.docVersion(doc)) === null;
    } catch {
      return false;
    }
  };

  /** Opens a remembered document or folder; one that is gone is dropped from the memory. */
  const openRecent = async (entry: RecentEntry, stillWanted = () => true): Promise<void> => {
    if (entry.kind === "folder") {
      let folder: FolderResult | null = null;
      try {
        folder = (await fs.reopenFolder?.(entry.ref)) ?? null;
      } catch {
        return; // the host failed: nothing is known to be gone
      }
      if (!stillWanted()) return;
      if (folder) dispatch({ type: "folderOpened", folder });
      else missing(entry);
      return;
    }
    const doc = entryDoc(entry);
    let going = false;
    let discarded: EditBuffer | undefined;
    await afterEdits({ kind: "open", other: doc.name }, (discarding) => {
      going = true;
      discarded = discarding;
    });
    if (!going) return;
    try {
      const { text, version } = await loadDoc(fs, doc);
      if (!stillWanted()) return;
      places?.expectSaved(doc);
      dispatch({
        type: "opened",
        doc,
        text,
        version,
        ...(discarded === undefined ? {} : { discarding: discarded }),
      });
    } catch (reason) {
      if (!stillWanted()) return;
      if (await isMissing(doc)) missing(entry);
      else dispatch({ type: "readFailed", doc, reason });
    }
  };

  /**
   * At start: the folder and the document open when the window last showed
   * them open again, unless reopening is off or the launch named paths.
   */
  const resume = async (): Promise<void> => {
    if (!memory?.reopen() || !fs.reopenFolder) return;
    const { doc, folder } = memory.atStart;
    if (!doc && !folder) return;
    // What the reader opens meanwhile wins over what is reopened.
    const untouched = () => current().doc === null && current().folder === null;
    if (!untouched() || (await fs.openedWithPaths?.()) || !untouched()) return;
    if (folder) await openRecent(folder, untouched);
    if (doc) await openRecent(doc, () => current().doc === null);
  };

  const printDoc = async (): Promise<void> => {
    if (!current().doc || !print) return;
    // A long document is laid out only near the reader: it would print in
    // part, a diagram being drawn as its source.
    await layOut?.();
    print();
  };

  const zoomBy = (step: "in" | "out" | "reset") => {
    const next = stepZoom(current().zoom, step);
    writePref(storage, ZOOM.key, next);
    dispatch({ type: "zoom", zoom: next });
  };

  return {
    openDoc,
    followLink,
    back: () => step(-1),
    forward: () => step(1),
    loadRemoteImages: () => {
      const doc = current().doc;
      if (doc) dispatch({ type: "remoteLoaded", doc });
    },
    setRemotePrefs,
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
    /** The open folder's or document's watch is past the system's limit on watches. */
    folderUnfollowed: (folder: FolderResult) =>
      dispatch({ type: "say", status: messages.folderUnfollowed(folder.root) }),
    docUnfollowed: (doc: DocRef) =>
      dispatch({ type: "say", status: messages.docUnfollowed(doc.name) }),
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
    input: (text: EditBuffer) => dispatch({ type: "input", text }),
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
    setMode: (mode: UiMode) => dispatch({ type: "mode", mode }),
    toggleOutline: () => {
      writePref(storage, OUTLINE_KEY, String(!current().outline));
      dispatch({ type: "toggleOutline" });
    },
    toggleTree: () => dispatch({ type: "toggleTree" }),
    /** View ▸ Single-Key Navigation: on or off, remembered. */
    setSingleKeys: (on: boolean) => {
      if (current().singleKeys === on) return;
      writePref(storage, SINGLE_KEYS_KEY, String(on));
      dispatch({ type: "singleKeys", on });
      dispatch({ type: "say", status: messages.singleKeys(on) });
    },
    showHelp: (help: HelpWindow | null) => dispatch({ type: "help", help }),
    openRecent,
    resume,
    print: printDoc,
  };
}
