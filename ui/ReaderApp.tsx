// The root view: wires the reader window together — the store, the theme
// owner, the render cache, the flows, the find session, the memory between
// runs, the menu, the disk watch, the window's input and its single keys —
// and lays out toolbar, tree, document (with the find bar and link hints),
// outline, theme panel, status bar and the help windows.
import { useCallback, useEffect, useMemo, useRef } from "preact/hooks";
import { ArticleHandle } from "./article/articleHandle";
import { ThemePanel } from "./appearance/ThemePanel";
import { activeThemeName } from "./appearance/themeStore";
import { useThemes } from "./appearance/useThemes";
import { QuestionDialog } from "./dialog/QuestionDialog";
import { QuestionQueue } from "./dialog/questions";
import { PRODUCT_NAME } from "./brand";
import { DocumentView } from "./DocumentView";
import { bufferText } from "./editor/editBuffer";
import { usePausedText } from "./editor/usePausedText";
import { useEditorPrefs } from "./editor/useEditorPrefs";
import { FindBar } from "./find/FindBar";
import { FindSession } from "./find/findSession";
import { useFind } from "./find/useFind";
import { FolderFindPane, UNAVAILABLE } from "./folderFind/FolderFindPane";
import { FolderFindSession } from "./folderFind/folderFindSession";
import { useFolderFind, useResultArrival } from "./folderFind/useFolderFind";
import { HelpWindow } from "./help/HelpWindow";
import { LinkHints } from "./keyboard/LinkHints";
import { SINGLE_KEY_TITLE } from "./keyboard/singleKeys";
import { useSingleKeys } from "./keyboard/useSingleKeys";
import { isMacPlatform, osName, saveKeyLabel, shortcutList } from "./keys";
import { jumpToHeading, useHeadingAtTop } from "./outline/headingAtTop";
import { OutlinePane } from "./outline/OutlinePane";
import { readExtended, readPrefs, THEME_KEY, writePref, ZOOM } from "./prefs";
import { runMenuItem, SHORTCUT_ITEMS } from "./reader/commands";
import { countsText, wordsOf } from "./reader/counts";
import { createReaderFlows } from "./reader/flows";
import { Places } from "./reader/places";
import { recentLabel, RecentStore } from "./reader/recent";
import { RecentList } from "./reader/RecentList";
import { RemoteImagesBar } from "./reader/RemoteImagesBar";
import { SavedPlaces } from "./reader/savedPlaces";
import { StatusBar } from "./reader/StatusBar";
import { flag, Toolbar } from "./reader/Toolbar";
import { useDiskWatch } from "./reader/useDiskWatch";
import { useFolderWatch } from "./reader/useFolderWatch";
import { useImagePolicy } from "./reader/useImagePolicy";
import { useMemory } from "./reader/useMemory";
import { useMenu } from "./reader/useMenu";
import { useMenuToggles } from "./reader/useMenuToggles";
import { usePlaces } from "./reader/usePlaces";
import { useStore } from "./reader/useStore";
import { useWindowInput } from "./reader/useWindowInput";
import {
  canGoBack,
  canGoForward,
  initialReaderState,
  isDirty,
  isEditing,
  readerReducer,
  remoteAllowed,
  shownText,
  type ReaderAction,
  type ReaderState,
} from "./reader/store";
import { hasWebImages } from "./render/images";
import { diagramsDrawn } from "./render/mermaid";
import { RenderCache, type MarkdownRenderService } from "./render/renderCache";
import type { StartDoc } from "./start/startDoc";
import { useRendered } from "./render/useRendered";
import { menuUpdate, type MenuPayload } from "./shell/menu";
import { closeWindow, followUiMode, handleCloseRequests, showDocumentTitle } from "./shell/window";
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
  /** What the window shows first (see start/startDoc.ts); empty when absent. */
  readonly start?: StartDoc;
}

/**
 * A keystroke in the editor that leaves the document as dirty as it was, and
 * the status line as it was, changes nothing the window shows but the editor,
 * which shows it itself: the window renders it once the typing pauses.
 */
function keystrokeShowsNothing(before: ReaderState, after: ReaderState, action: ReaderAction) {
  return (
    action.type === "input" &&
    typeof action.text !== "string" &&
    before.buffer !== null &&
    before.status === after.status &&
    isDirty(before) === isDirty(after)
  );
}

export function ReaderApp({ fs, renderer, start }: ReaderAppProps) {
  const platform = useMemo(() => {
    const mac = isMacPlatform(navigator);
    return {
      saveKey: saveKeyLabel(mac),
      name: fs.platform === "native" ? osName(navigator) : "web",
      mac,
    };
  }, [fs]);
  const reducer = useMemo(() => readerReducer(platform.saveKey), [platform.saveKey]);
  const [state, dispatch, current] = useStore<ReaderState, ReaderAction>(
    reducer,
    () => (start?.actions ?? []).reduce(reducer, initialReaderState(readPrefs(pageStorage()))),
    keystrokeShowsNothing,
  );
  const say = useCallback(
    (text: string, tone: Tone = "info") => dispatch({ type: "say", status: { text, tone } }),
    [dispatch],
  );
  // The theme state has its own owner, which loads and stores it.
  const themes = useThemes(say);

  const { doc, view, mode, zoom } = state;
  const shortcuts = useMemo(
    () => shortcutList(platform.mac, fs.platform === "native", state.folder !== null),
    [platform, fs, state.folder !== null],
  );
  const { working } = themes;
  const editing = isEditing(state);
  const dirty = isDirty(state);
  // The editor shows the buffer itself: its whole text is made only where
  // something else shows it, or once the typing pauses (for the counts).
  const inEditor = editing && view === "raw";
  const shown = inEditor ? state.text : shownText(state);

  const [editorPrefs, toggleEditorPref] = useEditorPrefs();
  const markdown = doc !== null && isMarkdownName(doc.name);
  // Only plain text is counted from its text; a Markdown document's counts come from its render.
  const paused = usePausedText(inEditor && !markdown ? state.buffer : null);

  // Seeded with the first document's render, so that its first paint shows it.
  const cache = useMemo(
    () => new RenderCache<DocRef>(renderer, readExtended(pageStorage()), start ?? null),
    [renderer, start],
  );
  const onShow = useRendered(cache, doc, shown, markdown, view === "rendered", () =>
    dispatch({ type: "say", status: messages.renderStopped() }),
  );
  // A long document's beginning, on show while the whole renders, stands for
  // the document in the view alone: no outline or counts come of it, and a
  // place to arrive at waits for the whole.
  const partial = onShow?.kind === "html" && onShow.partial === true;
  const rendered = partial ? null : onShow;
  const article = doc !== null && view === "rendered" ? onShow : null;
  const handle = useMemo(() => new ArticleHandle(), []);
  const questions = useMemo(() => new QuestionQueue(), []);
  const images = useImagePolicy(fs, doc, state.remote, (reason) =>
    dispatch({ type: "say", status: messages.webImageRefused(reason) }),
  );
  // Memory between runs only where the source's refs outlast the run.
  const memoryStore = useMemo(
    () => (fs.reopenFolder ? new RecentStore(pageStorage()) : null),
    [fs],
  );
  const places = useMemo(
    () => new Places(memoryStore && new SavedPlaces(pageStorage(), () => memoryStore.list())),
    [memoryStore],
  );
  const memory = useMemory(memoryStore, fs, doc, state.folder);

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
        pane: handle,
        places,
        memory: memoryStore ?? undefined,
        print: () => {
          // Printing may go on after the call returns; then what is far from the reader goes again.
          window.addEventListener("afterprint", () => handle.letGo(), { once: true });
          window.print();
        },
        layOut: () => handle.layOutAll().then(diagramsDrawn),
      }),
    [fs, cache, current, dispatch, themes.current, questions, handle, places, memoryStore],
  );
  useDiskWatch(fs, state, current, dispatch, flows);
  useFolderWatch(fs, state.folder, flows);
  usePlaces(
    handle,
    places,
    doc,
    view,
    view === "rendered" ? article : shown,
    partial && view === "rendered",
    {
      version: state.version,
      onReturn: (at) => dispatch({ type: "say", status: messages.backWhereLeft(at) }),
    },
  );
  useMenuToggles(flows, state.remote, state.singleKeys);
  const webImagesBlocked =
    article?.kind === "html" && hasWebImages(article.images) && !remoteAllowed(state.remote, doc);

  const find = useMemo(() => new FindSession(handle), [handle]);
  // Changes whenever the pane shows something else that no insertion announces.
  const shownKey = useMemo(() => ({}), [doc, view, editing, editing && !inEditor ? shown : null]);
  const found = useFind(find, handle, shownKey, inEditor ? state.buffer : null);
  useEffect(() => {
    if (!doc) find.close();
  }, [doc, find]);

  // Find in Folder: the pane in the tree's place, searching the open folder
  // (the open document's unsaved edits instead of its file).
  const folderFind = useMemo(
    () =>
      new FolderFindSession({
        fs,
        storage: pageStorage(),
        unsaved: () => {
          const s = current();
          return s.doc && s.buffer !== null && isDirty(s)
            ? [{ doc: s.doc, text: bufferText(s.buffer) }]
            : [];
        },
      }),
    [fs, current],
  );
  const findingOpen = useFolderFind(folderFind, state.folder);
  const openFolderFind = () => {
    // The folder as it is now: the session may not have heard of it yet.
    folderFind.setFolder(current().folder);
    if (!folderFind.open()) say(UNAVAILABLE);
  };
  const openResult = useResultArrival({
    handle,
    find,
    doc,
    view,
    text: shown,
    content: view === "rendered" ? article : shown,
    partial,
    openDoc: flows.openDoc,
  });

  const run = (payload: MenuPayload) =>
    runMenuItem(payload, {
      flows,
      find,
      findInFolder: openFolderFind,
      current,
      recent: () => memoryStore?.list() ?? [],
      clearRecent: () => memoryStore?.clear(),
      selectAll: () => void handle.selectAll(),
    });
  const selectAll = useCallback(() => void handle.selectAll(), [handle]);
  const hints = useSingleKeys(state.singleKeys, {
    handle,
    find,
    current,
    flows,
    say: (status) => dispatch({ type: "say", status }),
    docBase: () => images.policy?.base ?? null,
  });
  const onSplitterDown = useWindowInput(fs, flows, dispatch, selectAll, (shortcut) =>
    shortcut === "previewBeside"
      ? toggleEditorPref("preview-beside")
      : run({ item: SHORTCUT_ITEMS[shortcut] }),
  );
  useMenu(
    window.__IVREL__,
    menuUpdate({
      hasDoc: doc !== null,
      editing,
      hasFolder: state.folder !== null,
      canOpenFolder: fs.openFolder !== undefined,
      view,
      mode,
      zoom,
      zoomRange: { min: ZOOM.min, max: ZOOM.max, reset: ZOOM.fallback },
      outline: state.outline,
      treeShown: state.treeShown,
      hasQuery: found.query.trim() !== "",
      recent: (memory?.list() ?? []).map(recentLabel),
      canGoBack: canGoBack(state),
      canGoForward: canGoForward(state),
    }),
    run,
  );

  const outlineShown = state.outline && doc !== null;
  const atTop = useHeadingAtTop(handle, outlineShown && view === "rendered");
  const counts = useMemo(() => {
    const words = doc ? wordsOf(rendered, paused ?? shown, markdown) : null;
    return words === null ? null : countsText(words);
  }, [doc, rendered, shown, paused, markdown]);

  useEffect(() => {
    showDocumentTitle(window.__IVREL__, PRODUCT_NAME, doc?.name ?? null, dirty);
  }, [doc, dirty]);

  useEffect(() => {
    void flows.resume();
  }, []);

  useEffect(() => {
    document.documentElement.setAttribute("data-theme", mode);
    writePref(pageStorage(), THEME_KEY, mode);
    followUiMode(window.__IVREL__, mode);
  }, [mode]);

  // Registered once and always answered by the current flows: registering
  // again on each new set of flows could replace a handler set meanwhile.
  const latestFlows = useRef(flows);
  latestFlows.current = flows;
  useEffect(
    () => handleCloseRequests(window.__IVREL__, () => latestFlows.current.closeRequested()),
    [],
  );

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
        history={
          state.history.entries.length > 0
            ? { back: canGoBack(state), forward: canGoForward(state) }
            : undefined
        }
        outline={state.outline}
        preview={
          markdown
            ? {
                on: editorPrefs["preview-beside"],
                toggle: () => toggleEditorPref("preview-beside"),
              }
            : undefined
        }
      />
      {webImagesBlocked && (
        <RemoteImagesBar onLoad={images.canFetch ? flows.loadRemoteImages : null} />
      )}
      <div class="body">
        {state.folder && findingOpen && (
          <FolderFindPane
            session={folderFind}
            width={state.treeW}
            onOpen={(group, line) => openResult(group, line, folderFind.get().query)}
            onSplitterDown={onSplitterDown}
          />
        )}
        {state.folder && state.treeShown && !findingOpen && (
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
          buffer={state.buffer}
          editing={editing}
          view={view}
          zoom={zoom}
          working={working}
          article={article}
          handle={handle}
          onInput={flows.input}
          editorPrefs={editorPrefs}
          extended={cache.extended}
          overlay={
            found.open && doc && <FindBar session={find} state={found} canReplace={inEditor} />
          }
          emptyExtra={
            memory && (
              <RecentList
                entries={memory.list()}
                reopen={memory.reopen()}
                onOpen={(entry) => void flows.openRecent(entry)}
                onReopenChange={(on) => memory.setReopen(on)}
              />
            )
          }
          onShownAsText={flows.shownAsText}
          images={images.policy}
          onLink={flows.followLink}
          layer={hints && <LinkHints hints={hints} handle={handle} />}
          colour={renderer.colour ?? null}
        />
        {outlineShown && (
          <OutlinePane
            headings={rendered?.kind === "html" ? rendered.outline : []}
            current={atTop}
            onJump={(id) => void jumpToHeading(handle, id, () => flows.setView("rendered"))}
          />
        )}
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
        counts={counts}
      />
      <QuestionDialog queue={questions} />
      <Tooltips />
      {state.help && (
        <HelpWindow
          which={state.help}
          shortcuts={shortcuts}
          onClose={() => flows.showHelp(null)}
          setting={{ group: SINGLE_KEY_TITLE, on: state.singleKeys, set: flows.setSingleKeys }}
        />
      )}
    </div>
  );
}
