// The root view: holds the UI state, lays out toolbar, body and status bar, and
// runs the user's flows (open, edit, save, export, close, zoom, UI mode, the
// folder tree, drops, and the open document's changes on disk).
import type { JSX } from "preact";
import { useCallback, useEffect, useMemo, useReducer, useRef } from "preact/hooks";
import { ThemePanel } from "./appearance/ThemePanel";
import { activeThemeName } from "./appearance/themeStore";
import { useThemes } from "./appearance/useThemes";
import { buildExportHtml } from "./export/buildExportHtml";
import { composeExport, exportBody } from "./export/composeExport";
import { APP_VERSION, BRAND_GLYPH, PRODUCT_NAME } from "./brand";
import { ArticleHandle } from "./article/articleHandle";
import { DocumentView } from "./DocumentView";
import { isMacPlatform, osName, saveKeyLabel, shortcutOf } from "./keys";
import { loadDoc, saveGuarded } from "./outsideChanges";
import { listenForPageDrops, planDrop } from "./pageDrops";
import { readPrefs, stepZoom, THEME_KEY, TREE_W, writePref, ZOOM } from "./prefs";
import {
  initialReaderState,
  isDirty,
  isEditing,
  readerReducer,
  shownText,
  type ReaderAction,
  type ReaderState,
  type ViewMode,
} from "./readerState";
import type { RenderedDocument } from "./render/document";
import { RenderCache, type MarkdownRenderService } from "./render/renderCache";
import { useRendered } from "./render/useRendered";
import { followUiMode } from "./shell/window";
import type { DiskChange, DocRef, DocSource, DropResult } from "./sources/types";
import { listenForSplitterDrag, type SplitterDrag } from "./splitterDrag";
import { messages, type Tone } from "./status";
import { pageStorage } from "./storage";
import { TreePane } from "./TreePane";
import { isMarkdownName } from "./text/names";

export interface ReaderAppProps {
  /** The document source, chosen once when the page starts. */
  readonly fs: DocSource;
  readonly renderer: MarkdownRenderService;
}

/** A boolean view flag: the attribute is present only while true. */
function flag(on: boolean): "true" | undefined {
  return on ? "true" : undefined;
}

/**
 * A reducer whose state is also readable at once through `get`: handlers and
 * completions act on the state as it is at their moment, including changes
 * made earlier in the same task that have not been rendered yet.
 */
function useStore<S, A>(
  reducer: (s: S, a: A) => S,
  init: () => S,
): [S, (action: A) => void, () => S] {
  const store = useRef<S | null>(null);
  if (store.current === null) store.current = init();
  const [, rendered] = useReducer((n: number) => n + 1, 0);
  const dispatch = useCallback(
    (action: A) => {
      const next = reducer(store.current as S, action);
      if (next === store.current) return;
      store.current = next;
      rendered(0);
    },
    [reducer],
  );
  const get = useCallback(() => store.current as S, []);
  return [store.current, dispatch, get];
}

export function ReaderApp({ fs, renderer }: ReaderAppProps) {
  const platform = useMemo(() => {
    const mac = isMacPlatform(navigator);
    return {
      saveKey: saveKeyLabel(mac),
      name: fs.platform === "native" ? osName(navigator) : "web",
    };
  }, [fs]);
  const reducer = useMemo(() => readerReducer(platform.saveKey), [platform.saveKey]);
  const [state, dispatch, current] = useStore<ReaderState, ReaderAction>(reducer, () =>
    initialReaderState(readPrefs(pageStorage())),
  );
  const say = useCallback(
    (text: string, tone: Tone = "info") => dispatch({ type: "say", status: { text, tone } }),
    [dispatch],
  );
  // The theme state has its own owner, which loads and stores it.
  const themes = useThemes(say);

  const { doc, view, mode, zoom } = state;
  const { working } = themes;
  const editing = isEditing(state);
  const dirty = isDirty(state);
  const shown = shownText(state);
  const markdown = doc !== null && isMarkdownName(doc.name);

  // --- Rendering -----------------------------------------------------------
  const cache = useMemo(() => new RenderCache<DocRef>(renderer), [renderer]);
  const rendered = useRendered(cache, doc, shown, markdown, view === "rendered", () =>
    dispatch({ type: "say", status: messages.renderStopped() }),
  );
  const article = doc !== null && view === "rendered" ? rendered : null;
  const handle = useMemo(() => new ArticleHandle(), []);

  // --- Persisted and page-wide effects --------------------------------------
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", mode);
    writePref(pageStorage(), THEME_KEY, mode);
    followUiMode(window.__IVREL__, mode);
  }, [mode]);

  useEffect(() => {
    window.__IVREL__?.setUnsavedCheck(() => isDirty(current()));
  }, []);

  // --- Flows -----------------------------------------------------------------
  const flows = useMemo(() => {
    const openDoc = (ref: DocRef) => {
      if (isDirty(current())) {
        dispatch({ type: "refuseOpen" });
        return;
      }
      loadDoc(fs, ref).then(
        ({ text, version }) => dispatch({ type: "opened", doc: ref, text, version }),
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
    const save = () => {
      const s = current();
      if (!s.doc || s.buffer === null) return;
      const saving = { doc: s.doc, text: s.buffer };
      dispatch({ type: "saveStarted" });
      saves = saves.then(async () => {
        const now = current();
        // A save queued behind another for the same document starts from what that one wrote.
        const known = now.doc === saving.doc ? now.version : s.version;
        try {
          const done = await saveGuarded(fs, saving.doc, saving.text, known, (q) =>
            window.confirm(q),
          );
          if (done.type === "declined") dispatch({ type: "saveDeclined" });
          else dispatch({ type: "saved", ...saving, outcome: done.outcome, version: done.version });
        } catch (reason) {
          dispatch({ type: "saveFailed", reason });
        }
      });
    };

    const exportHtml = async () => {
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
      const theme = themes.current();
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
      writePref(pageStorage(), ZOOM.key, next);
      dispatch({ type: "zoom", zoom: next });
    };

    const diskChanged = (doc: DocRef, change: DiskChange) =>
      dispatch({ type: "diskChanged", doc, change });

    return {
      say,
      openDoc,
      takeDrop,
      diskChanged,
      openFile,
      openFolder,
      save,
      exportHtml: () => void exportHtml(),
      zoomBy,
      edit: () => dispatch({ type: "edit" }),
      cancel: () => dispatch({ type: "cancel" }),
      closeFile: () => dispatch({ type: "closeFile" }),
      closeFolder: () => dispatch({ type: "closeFolder" }),
      setCollapsed: (collapsed: ReadonlySet<string>) => dispatch({ type: "collapsed", collapsed }),
      setTreeW: (treeW: number) => {
        writePref(pageStorage(), TREE_W.key, treeW);
        dispatch({ type: "treeW", treeW });
      },
      setView: (v: ViewMode) => dispatch({ type: "view", view: v }),
      input: (text: string) => dispatch({ type: "input", text }),
      flipMode: () => dispatch({ type: "flipMode" }),
      togglePanel: () => dispatch({ type: "togglePanel" }),
      closePanel: () => dispatch({ type: "closePanel" }),
    };
  }, [fs, cache, current, dispatch, say, themes.current]);

  // One key listener for the whole window, so the shortcuts work in the editor too.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shortcut = shortcutOf(event);
      if (!shortcut) return;
      event.preventDefault();
      if (shortcut === "save") flows.save();
      else flows.zoomBy(shortcut === "zoomIn" ? "in" : shortcut === "zoomOut" ? "out" : "reset");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [flows]);

  // --- Folder tree and drops -------------------------------------------------
  const splitter = useRef<SplitterDrag | null>(null);
  useEffect(() => {
    const drag = listenForSplitterDrag(window, flows.setTreeW);
    splitter.current = drag;
    return () => {
      drag.dispose();
      splitter.current = null;
    };
  }, [flows]);
  const onSplitterDown = useCallback((event: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    event.preventDefault(); // no text selection while dragging
    splitter.current?.press();
  }, []);

  useEffect(
    () =>
      listenForPageDrops(window, {
        setDragging: (on) => dispatch({ type: "dragging", dragging: on }),
        drop: (event, items) => {
          fs.handleDrop(event).then(
            (result) => flows.takeDrop(result, items),
            () => {},
          );
        },
      }),
    [fs, flows, dispatch],
  );

  useEffect(() => {
    fs.onNativeDrop?.((result) => flows.takeDrop(result, null));
  }, [fs, flows]);

  // --- The open document on disk ---------------------------------------------
  // Watched while open; the version the watch starts at catches a change made
  // between the read and the start of the watch, unless a newer report came first.
  useEffect(() => {
    if (!fs.watchDoc) return;
    const watched = doc;
    let reported = false;
    fs.watchDoc(watched, (change) => {
      reported = true;
      if (watched) flows.diskChanged(watched, change);
    })
      .then((version) => {
        if (!watched || version === undefined || reported || current().doc !== watched) return;
        flows.diskChanged(watched, { kind: version === null ? "removed" : "changed", version });
      })
      .catch(() => {});
  }, [fs, flows, doc, current]);

  // A clean document shows what is on disk: read it again after an outside change.
  const reloading = useRef<DiskChange | null>(null);
  useEffect(() => {
    const change = state.disk;
    if (!doc || change?.kind !== "changed" || dirty || state.saving > 0) return;
    if (reloading.current === change) return;
    reloading.current = change;
    loadDoc(fs, doc).then(
      ({ text, version }) => dispatch({ type: "reloaded", doc, change, text, version }),
      (reason: unknown) => dispatch({ type: "reloadFailed", doc, change, reason }),
    );
  }, [fs, doc, state.disk, dirty, state.saving, dispatch]);

  // --- Layout ----------------------------------------------------------------
  const themeName = activeThemeName(themes.customs, themes.selectedId, working);
  return (
    <div class="app" data-dragging={flag(state.dragging)}>
      <header class="toolbar">
        <span class="brand">{`${BRAND_GLYPH} ${PRODUCT_NAME}`}</span>
        <button type="button" onClick={flows.openFile}>
          Open file…
        </button>
        {fs.openFolder && (
          <button type="button" onClick={flows.openFolder}>
            Open folder…
          </button>
        )}
        <span class="spacer" />
        <button
          type="button"
          title={mode === "dark" ? "Switch to light mode" : "Switch to dark mode"}
          onClick={flows.flipMode}
        >
          {mode === "dark" ? "☀️" : "🌙"}
        </button>
        {doc && (
          <div class="seg">
            <button
              type="button"
              data-on={flag(view === "rendered")}
              onClick={() => flows.setView("rendered")}
            >
              Rendered
            </button>
            <button
              type="button"
              data-on={flag(view === "raw")}
              onClick={() => flows.setView("raw")}
            >
              Raw
            </button>
          </div>
        )}
        {doc && view === "raw" && !editing && (
          <button type="button" onClick={flows.edit}>
            Edit
          </button>
        )}
        {editing && (
          <button type="button" class="primary" disabled={!dirty} onClick={flows.save}>
            {`Save ${platform.saveKey}`}
          </button>
        )}
        {editing && (
          <button type="button" onClick={flows.cancel}>
            Cancel
          </button>
        )}
        {doc && (
          <button type="button" onClick={flows.exportHtml}>
            Generate HTML
          </button>
        )}
        {doc && (
          <button type="button" data-on={flag(state.panelOpen)} onClick={flows.togglePanel}>
            {themeName === null ? "Theme" : `Theme · ${themeName}`}
          </button>
        )}
        {doc && (
          <button type="button" title="Close this document" onClick={flows.closeFile}>
            Close file
          </button>
        )}
        {state.folder && !doc && (
          <button type="button" title="Close the folder tree" onClick={flows.closeFolder}>
            Close folder
          </button>
        )}
      </header>
      <div class="body">
        {state.folder && (
          <TreePane
            folder={state.folder}
            collapsed={state.collapsed}
            setCollapsed={flows.setCollapsed}
            treeW={state.treeW}
            active={doc}
            openDoc={flows.openDoc}
            closeFolder={flows.closeFolder}
            onSplitterDown={onSplitterDown}
          />
        )}
        <DocumentView
          doc={doc}
          shown={shown}
          editing={editing}
          view={view}
          zoom={zoom}
          working={working}
          article={article}
          handle={handle}
          onInput={flows.input}
        />
        {state.panelOpen && doc && (
          <ThemePanel
            customs={themes.customs}
            setCustoms={themes.setCustoms}
            selectedId={themes.selectedId}
            setSelectedId={themes.setSelectedId}
            working={working}
            setWorking={themes.setWorking}
            onClose={flows.closePanel}
            say={flows.say}
          />
        )}
      </div>
      <footer class="status" data-tone={state.status.tone}>
        <span class="status-text">{state.status.text}</span>
        {editing && (
          <span class="badge">{dirty ? `editable — ${platform.saveKey} saves` : "editable"}</span>
        )}
        {zoom !== 100 && <span class="badge">{`${zoom}%`}</span>}
        <span class="version">{`${PRODUCT_NAME} v${APP_VERSION} · ${platform.name}`}</span>
      </footer>
    </div>
  );
}
