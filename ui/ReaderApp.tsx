// The root view: wires the reader window together — the store, the theme
// owner, the render cache, the flows, the find sessions, the memory between
// runs and the window's commands, each from its own hook — and lays out
// toolbar, tree, document (with the find bar and link hints), outline, theme
// panel, status bar and the help windows.
import { useMemo } from "preact/hooks";
import { ArticleHandle } from "./document/article/articleHandle";
import { ThemePanel } from "./appearance/ThemePanel";
import { activeThemeName } from "./appearance/themeStore";
import { useThemes } from "./appearance/useThemes";
import { QuestionDialog } from "./dialog/QuestionDialog";
import { QuestionQueue } from "./dialog/questions";
import { DocumentView } from "./document/DocumentView";
import { useEditorPrefs } from "./document/editor/useEditorPrefs";
import { FindBar } from "./find/FindBar";
import { useDocumentFind } from "./find/useDocumentFind";
import { FolderFindPane } from "./folderFind/FolderFindPane";
import { useFolderFindPane } from "./folderFind/useFolderFindPane";
import { HelpWindow } from "./help/HelpWindow";
import { LinkHints } from "./keyboard/LinkHints";
import { SINGLE_KEY_TITLE } from "./keyboard/singleKeys";
import { shortcutList } from "./platform/keys";
import { jumpToHeading, useHeadingAtTop } from "./outline/headingAtTop";
import { OutlinePane } from "./outline/OutlinePane";
import { useReaderFlows } from "./reader/flows/useReaderFlows";
import { RecentList } from "./reader/RecentList";
import { RemoteImagesBar } from "./reader/RemoteImagesBar";
import { StatusBar, statusBarState } from "./reader/StatusBar";
import { useReaderStore } from "./reader/store/useReaderStore";
import { flag, Toolbar, toolbarState } from "./reader/Toolbar";
import { useCommands } from "./reader/useCommands";
import { useCounts } from "./reader/useCounts";
import { useDiskWatch } from "./reader/useDiskWatch";
import { useFolderWatch } from "./reader/useFolderWatch";
import { useImagePolicy } from "./reader/useImagePolicy";
import { useReaderMemory } from "./reader/useMemory";
import { usePlaces } from "./reader/usePlaces";
import { usePlatform } from "./platform/usePlatform";
import { useShownDocument } from "./reader/useShownDocument";
import type { MarkdownRenderService } from "./render/renderCache";
import { useWindowShell } from "./shell/useWindowShell";
import type { StartDoc } from "./start/startDoc";
import type { DocSource } from "./sources/types";
import { messages } from "./reader/status";
import { Tooltips } from "./tooltip/Tooltips";
import { TreePane } from "./tree/TreePane";

export interface ReaderAppProps {
  /** The document source, chosen once when the page starts. */
  readonly fs: DocSource;
  readonly renderer: MarkdownRenderService;
  /** What the window shows first (see start/startDoc.ts); empty when absent. */
  readonly start?: StartDoc;
}

export function ReaderApp({ fs, renderer, start }: ReaderAppProps) {
  const platform = usePlatform(fs);
  const store = useReaderStore(platform.saveKey, start);
  const { state, dispatch, current, tell, say } = store;
  // The theme state has its own owner, which loads and stores it.
  const themes = useThemes(say);
  const { doc, view, zoom } = state;
  const onShow = useShownDocument(state, dispatch, renderer, start);
  const { shown, editing, inEditor, markdown, cache, partial, rendered, article } = onShow;
  const [editorPrefs, toggleEditorPref] = useEditorPrefs();
  const togglePreview = () => toggleEditorPref("preview-beside");
  const handle = useMemo(() => new ArticleHandle(), []);
  const questions = useMemo(() => new QuestionQueue(), []);
  const images = useImagePolicy(fs, doc, state.remote, (why) =>
    tell(messages.webImageRefused(why)),
  );
  const { memory, places } = useReaderMemory(fs, doc, state.folder);
  const flows = useReaderFlows(store, { fs, cache, themes, questions, handle, places, memory });
  useDiskWatch(fs, state, current, dispatch, flows);
  useFolderWatch(fs, state.folder, flows);
  const content = view === "rendered" ? article : shown;
  usePlaces(handle, places, doc, view, content, partial && view === "rendered", {
    version: state.version,
    onReturn: (at) => tell(messages.backWhereLeft(at)),
  });
  const { find, found } = useDocumentFind(handle, { ...onShow, doc, view, buffer: state.buffer });
  const arrival = { handle, find, doc, view, text: shown, content, partial };
  const folderFind = useFolderFindPane(fs, store, { ...arrival, openDoc: flows.openDoc });
  const { hints, onSplitterDown } = useCommands({
    fs,
    store,
    flows,
    handle,
    find,
    memory,
    togglePreview,
    hasQuery: found.query.trim() !== "",
    findInFolder: folderFind.start,
    docBase: () => images.policy?.base ?? null,
  });
  const outlineShown = state.outline && doc !== null;
  const atTop = useHeadingAtTop(handle, outlineShown && view === "rendered");
  const counts = useCounts(state, onShow);
  useWindowShell(doc, onShow.dirty, state.mode, flows.closeRequested);

  return (
    <div class="app" data-dragging={flag(state.dragging)}>
      <Toolbar
        {...toolbarState(state)}
        flows={flows}
        canOpenFolder={fs.openFolder !== undefined}
        themeName={activeThemeName(themes.customs, themes.selectedId, themes.working)}
        saveKey={platform.saveKey}
        preview={
          markdown ? { on: editorPrefs["preview-beside"], toggle: togglePreview } : undefined
        }
      />
      {images.blocks(article) && (
        <RemoteImagesBar onLoad={images.canFetch ? flows.loadRemoteImages : null} />
      )}
      <div class="body">
        {state.folder && folderFind.open && (
          <FolderFindPane
            session={folderFind.session}
            width={state.treeW}
            onOpen={folderFind.openResult}
            onSplitterDown={onSplitterDown}
          />
        )}
        {state.folder && state.treeShown && !folderFind.open && (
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
          working={themes.working}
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
        {state.panelOpen && doc && <ThemePanel {...themes} onClose={flows.closePanel} say={say} />}
      </div>
      <StatusBar
        {...statusBarState(state)}
        saveKey={platform.saveKey}
        platform={platform.name}
        counts={counts}
      />
      <QuestionDialog queue={questions} />
      <Tooltips />
      {state.help && (
        <HelpWindow
          which={state.help}
          shortcuts={shortcutList(platform.mac, fs.platform === "native", state.folder !== null)}
          onClose={() => flows.showHelp(null)}
          setting={{ group: SINGLE_KEY_TITLE, on: state.singleKeys, set: flows.setSingleKeys }}
        />
      )}
    </div>
  );
}
