// The browser build's folder-search worker: one search per worker, its
// documents read through their handles (strict UTF-8, as the source reads
// them) and searched off the page's thread. Stopped by being terminated.
import { decodeUtf8Strict } from "../text/decodeUtf8Strict";
import type { FindReply, FindRequest } from "./protocol";
import { runFolderFind } from "./runFind";

const post = (reply: FindReply) => postMessage(reply);

addEventListener("message", (event: MessageEvent<FindRequest>) => {
  const { files, query } = event.data;
  runFolderFind(files.length, query, {
    read: async (i) => {
      const file = files[i]!;
      if ("text" in file) return file.text;
      return decodeUtf8Strict(await (await file.handle.getFile()).arrayBuffer());
    },
    send: (batch) => post({ type: "batch", ...batch }),
    stopped: () => false,
  }).then(
    (summary) => post({ type: "done", summary }),
    (reason: unknown) =>
      post({ type: "failed", message: reason instanceof Error ? reason.message : String(reason) }),
  );
});
