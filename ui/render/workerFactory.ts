// Starts the real render worker: a module worker bundled as its own asset.
import type { RenderReply } from "./protocol";
import type { RenderWorkerPort } from "./renderAsync";

export function makeRenderWorker(): RenderWorkerPort {
  const worker = new Worker(new URL("./renderWorker.ts", import.meta.url), {
    type: "module",
    name: "ivrel-render",
  });
  const port: RenderWorkerPort = {
    onmessage: null,
    onerror: null,
    postMessage: (request) => worker.postMessage(request),
    terminate: () => worker.terminate(),
  };
  worker.onmessage = (event: MessageEvent<RenderReply>) => port.onmessage?.(event);
  worker.onerror = (event) => {
    event.preventDefault();
    port.onerror?.(event);
  };
  return port;
}
