// The main script's first import, so that it runs before the rest of the
// page's code: the render worker loads meanwhile, ready for the window's first
// document sooner.
import { startRenderWorker } from "../render/workerFactory";

startRenderWorker();
