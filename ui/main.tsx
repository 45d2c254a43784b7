// Entry point: starts the render worker (first of all, start/early), chooses
// the document source once, takes what the window was started with and mounts
// the reader into #root with it, so that the page's first paint is the document.
import "./start/early";
import { afterPaint, mark, reportMarks } from "./start/timeline";
import { render } from "preact";
import "./appearance/app.css";
import { loadDoc } from "./reader/outsideChanges";
import "./appearance/extras.css";
import { fitFamiliesToHost } from "./appearance/fontFamilies";
import { readExtended, readPrefs } from "./platform/prefs";
import { ReaderApp } from "./ReaderApp";
import { MarkdownRenderer } from "./render/renderAsync";
import { makeRenderWorker } from "./render/workerFactory";
import { NO_LAUNCH, takeLaunch } from "./shell/launch";
import { windowShown } from "./shell/window";
import { BrowserDocSource } from "./sources/browser";
import { NativeDocSource } from "./sources/native";
import type { DocSource } from "./sources/types";
import { lastOpen } from "./start/lastOpen";
import { prepareStart } from "./start/startDoc";
import { warmFaces } from "./start/warmFaces";
import { viewPreparer } from "./render/prepare";
import { pageStorage } from "./platform/storage";

mark("script running");
// The stored mode before the first paint, so the page never shows the other one first.
document.documentElement.setAttribute("data-theme", readPrefs(pageStorage()).theme);

const bridge = window.__IVREL__;
// The first call: the host has been reading the command line's documents
// while the page loaded.
mark("first call");
const launch = bridge ? takeLaunch(bridge) : Promise.resolve(NO_LAUNCH);
const fs: DocSource = bridge ? new NativeDocSource(bridge) : new BrowserDocSource();
// The worker loads while the launch answer is on its way.
const renderer = new MarkdownRenderer({ makeWorker: makeRenderWorker });
renderer.warm();
// Families this system lacks leave the font lists before anything is laid out.
const fonts = bridge ? fitFamiliesToHost(bridge) : Promise.resolve();
let mounted = false;

void launch.then(async ({ open, timeline }) => {
  mark("launch answered");
  await fonts;
  // Once the worker's script is in (loading it takes this thread), this
  // thread readies the faces and the code that prepares a document while
  // the worker renders.
  void renderer.ready().then(() => {
    if (!mounted) {
      warmFaces(document.body, viewPreparer(readExtended(pageStorage())));
      mark("faces ready");
    }
  });
  // Where nothing was named, the folder and document open last are opened
  // again before the first paint too.
  const start = await prepareStart(open, {
    renderer,
    load: (doc) => loadDoc(fs, doc),
    reopen: () => lastOpen(fs, pageStorage()),
    extended: readExtended(pageStorage()),
  });
  const root = document.getElementById("root");
  mounted = true;
  if (root) render(<ReaderApp fs={fs} renderer={renderer} start={start} />, root);
  mark("inserted");
  if (!bridge) return;
  afterPaint(() => {
    mark("painted");
    windowShown(bridge);
    if (timeline) reportMarks(bridge);
  });
});
