// The root view: wires the reader window together — the store, the theme
// owner, the render cache, the flows, the disk watch and the window's input —
// and lays out toolbar, tree, document, theme panel and status bar.
import { useCallback, useEffect, useMemo } from "preact/hooks";
import { ArticleHandle } from "./article/articleHandle";
import { ThemePanel } from "./appearance/ThemePanel";
import { activeThemeName } from "./appearance/themeStore";
import { useThemes } from "./appearance/useThemes";
import { QuestionDialog } from "./dialog/QuestionDialog";
import { QuestionQueue } from "./dialog/questions";
import { DocumentView } from "./DocumentView";
import { isMacPlatform, osName, saveKeyLabel } from "./keys";
import { readExtended, readPrefs, THEME_KEY, writePref } from "./prefs";
import { createReaderFlows } from "./reader/flows";
import { StatusBar } from "./reader/StatusBar";
import { flag, Toolbar } from "./reader/Toolbar";
import { useDiskWatch } from "./reader/useDiskWatch";
import { useFolderWatch } from "./reader/useFolderWatch";
import { useStore } from "./reader/useStore";
import { useWindowInput } from "./reader/useWindowInput";
import {
  initialReaderState,
  isDirty,
  isEditing,
  readerReducer,
  shownText,
  type ReaderAction,
  type ReaderState,
} from "./readerState";
import { RenderCache, type MarkdownRenderService } from "./render/renderCache";
import { useRendered } from "./render/useRendered";
import { closeWindow, followUiMode, handleCloseRequests } from "./shell/window";
import type { DocRef, DocSource } from "./sources/types";
import { messages, type Tone } from "./status";
import { pageStorage } from "./storage";
import { Tooltips } from "./tooltip/Tooltips";
import { TreePane } from "./TreePane";
import { isMarkdownName } from "./text/names";

export interface ReaderAppProps {
  /** The document source, chosen once when the page starts. */
  readonly fs: DocSource;
  readonly renderer: MarkdownRenderService;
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

  const cache = useMemo(
    () => new RenderCache<DocRef>(renderer, readExtended(pageStorage())),
    [renderer],
  );
  const rendered = useRendered(cache, doc, shown, markdown, view === "rendered", () =>
    dispatch({ type: "say", status: messages.renderStopped() }),
  );
  const article = doc !== null && view === "rendered" ? rendered : null;
  const handle = useMemo(() => new ArticleHandle(), []);
  const questions = useMemo(() => new QuestionQueue(), []);

  const flows = useMemo(
    () =>
      createReaderFlows({
        fs,
        cache,
        current,
        dispatch,
        themes: themes.current,
        ask: questions.ask,
        closeWindow: () => closeWindow(window.__IVREL__),
        storage: pageStorage(),
      }),
    [fs, cache, current, dispatch, themes.current, questions],
  );
  useDiskWatch(fs, state, current, dispatch, flows);
  useFolderWatch(fs, state.folder, flows);
  const selectAll = useCallback(() => void handle.selectAll(), [handle]);
  const onSplitterDown = useWindowInput(fs, flows, dispatch, selectAll);

  useEffect(() => {
    document.documentElement.setAttribute("data-theme", mode);
    writePref(pageStorage(), THEME_KEY, mode);
    followUiMode(window.__IVREL__, mode);
  }, [mode]);

  useEffect(() => handleCloseRequests(window.__IVREL__, flows.closeRequested), [flows]);

  return (
    <div class="app" data-dragging={flag(state.dragging)}>
      <Toolbar
        flows={flows}
        canOpenFolder={fs.openFolder !== undefined}
        mode={mode}
        hasDoc={doc !== null}
        hasFolder={state.folder !== null}
        view={view}
        editing={editing}
        dirty={dirty}
        panelOpen={state.panelOpen}
        themeName={activeThemeName(themes.customs, themes.selectedId, working)}
        saveKey={platform.saveKey}
      />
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
          onShownAsText={flows.shownAsText}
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
            say={say}
          />
        )}
      </div>
      <StatusBar
        status={state.status}
        editing={editing}
        dirty={dirty}
        zoom={zoom}
        saveKey={platform.saveKey}
        platform={platform.name}
      />
      <QuestionDialog queue={questions} />
      <Tooltips />
    </div>
  );
}
