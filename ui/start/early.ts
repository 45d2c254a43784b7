// The page's first script, small so that it runs before the main script has
// been read: the render worker loads meanwhile (its own script and what that
// imports), ready for the window's first document sooner.
import { startRenderWorker } from "../render/workerFactory";

startRenderWorker();
