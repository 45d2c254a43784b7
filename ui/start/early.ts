// The main script's first import, so that it runs before the rest of the
// page's code: the render worker loads meanwhile (its highlighting too, where
// extended Markdown is on), ready for the window's first document sooner.
import { readExtended } from "../platform/prefs";
import { startRenderWorker } from "../render/workerFactory";
import { pageStorage } from "../platform/storage";

startRenderWorker(readExtended(pageStorage()));
