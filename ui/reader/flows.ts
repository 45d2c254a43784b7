// The reader window's flows — open, drops, save, export, zoom, close and the
// view's switches — as a plain factory over the document source, the store
// and the render cache, so they run and are tested without a page.
import type { ThemeState } from "../appearance/themeStore";
import { activeThemeName } from "../appearance/themeStore";
import { buildExportHtml } from "../export/buildExportHtml";
import { composeExport, exportBody } from "../export/composeExport";
import { selfContained } from "../export/selfContained";
import type { LinkAction } from "../links";
import { loadDoc, saveGuarded } from "../outsideChanges";
import { planDrop } from "../pageDrops";
import {
  EXTENDED_KEY,
  HTTP_IMAGES_KEY,
  REMOTE_IMAGES_KEY,
  stepZoom,
  TREE_W,
  writePref,
  ZOOM,
} from "../prefs";
import {
  isDirty,
  shownText,
  type ReaderAction,
  type ReaderState,
  type ViewMode,
} from "../readerState";
import type { RenderedDocument } from "../render/document";
import type { RenderCache } from "../render/renderCache";
import type { DiskChange, DocRef, DocSource, DropResult, ExportPlace } from "../sources/types";
import { messages } from "../status";
import type { KeyStorage } from "../storage";
import { isMarkdownName } from "../text/names";
import { sameDoc, stepTarget } from "./history";
import type { Places } from "./places";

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
  /** Asks the user a yes/no question. */
  readonly confirm: (question: string) => boolean;
  /** Where preferences are stored; null where the page has no storage. */
  readonly storage: KeyStorage | null;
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
  confirm,
  storage,
  pane,
  places,
}: FlowDeps) {
  const scrollTop = () => pane?.scrollTop() ?? 0;

  /** Reads `ref` and shows it, as a new history entry or the entry `move`. */
  const load = (ref: DocRef, move?: number) => {
    loadDoc(fs, ref).then(
      ({ text, version }) => {
        // What is on show is still the document being left.
        const left = scrollTop();
        dispatch(
          move === undefined
            ? { type: "opened", doc: ref, text, version, left }
            : { type: "opened", doc: ref, text, version, left, move },
        );
      },
      (reason: unknown) => dispatch({ type: "readFailed", doc: ref, reason }),
    );
  };

  const openDoc = (ref: DocRef) => {
    if (isDirty(current())) {
      dispatch({ type: "refuseOpen" });
      return;
    }
    load(ref);
  };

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
    if (isDirty(current())) {
      dispatch({ type: "refuseOpen" });
      return;
    }
    // Without a fragment it opens where the reader left it, if anywhere.
    if (fragment !== null) places?.expect(target.doc, { fragment });
    load(target.doc);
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
    if (isDirty(s)) {
      dispatch({ type: "refuseOpen" });
      return;
    }
    places?.expect(entry.doc, { top: entry.top });
    load(entry.doc, to);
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
