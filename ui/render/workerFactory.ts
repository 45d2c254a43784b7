// Starts the real render worker: a module worker bundled as its own asset. The
// main script's first module starts it (start/early.ts), before the rest of the
// page's code runs, so the worker loads while that code does.
import type { RenderReply } from "./protocol";
import type { RenderWorkerPort } from "./renderAsync";

type Reply = { readonly data: RenderReply };

/** A port onto `worker`; what the worker says before anyone listens waits for the first listener. */
export function portOf(
  worker: Pick<Worker, "postMessage" | "terminate" | "onmessage" | "onerror">,
): RenderWorkerPort {
  let listener: ((event: Reply) => void) | null = null;
  let errorListener: ((event: unknown) => void) | null = null;
  const replies: Reply[] = [];
  const errors: unknown[] = [];
  // Handed over in a task of their own: the renderer sets its listener before it
  // notes the port as its worker.
  const flush = () =>
    queueMicrotask(() => {
      if (listener) for (const reply of replies.splice(0)) listener(reply);
      if (errorListener) for (const error of errors.splice(0)) errorListener(error);
    });
  worker.onmessage = (event: MessageEvent<RenderReply>) => {
    if (listener && replies.length === 0) listener(event);
    else replies.push(event);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (errorListener && errors.length === 0) errorListener(event);
    else errors.push(event);
  };
  return {
    postMessage: (request) => worker.postMessage(request),
    terminate: () => worker.terminate(),
    get onmessage() {
      return listener;
    },
    set onmessage(fn) {
      listener = fn;
      if (fn && replies.length > 0) flush();
    },
    get onerror() {
      return errorListener;
    },
    set onerror(fn) {
      errorListener = fn;
      if (fn && errors.length > 0) flush();
    },
  };
}

function newWorker(): Worker {
  return new Worker(new URL("./renderWorker.ts", import.meta.url), {
    type: "module",
    name: "ivrel-render",
  });
}

let started: RenderWorkerPort | null = null;

/**
 * Starts the worker ahead of the renderer, once; where workers are
 * unavailable, the renderer finds out itself. With `highlighting` (extended
 * Markdown is on) the worker loads its highlighting at once, beside the page.
 */
export function startRenderWorker(highlighting = false): void {
  if (started) return;
  try {
    started = portOf(newWorker());
    if (highlighting) started.postMessage({ type: "warm" });
  } catch {
    started = null;
  }
}

/** The worker started ahead, taken once; a new one after that. */
export function makeRenderWorker(): RenderWorkerPort {
  const port = started ?? portOf(newWorker());
  started = null;
  return port;
}
