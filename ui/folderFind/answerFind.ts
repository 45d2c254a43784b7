// What the folder-search worker does with a request: its documents read
// through their handles (strict UTF-8, as the browser source reads them) or
// taken as their unsaved texts, searched, and every batch and the end posted.
import { decodeUtf8Strict } from "../text/decodeUtf8Strict";
import type { FindReply, FindRequest } from "./protocol";
import { runFolderFind } from "./runFind";

export async function answerFindRequest(
  request: FindRequest,
  post: (reply: FindReply) => void,
): Promise<void> {
  const { files, query } = request;
  try {
    const summary = await runFolderFind(files.length, query, {
      read: async (i) => {
        const file = files[i]!;
        if ("text" in file) return file.text;
        return decodeUtf8Strict(await (await file.handle.getFile()).arrayBuffer());
      },
      send: (batch) => post({ type: "batch", ...batch }),
      stopped: () => false,
    });
    post({ type: "done", summary });
  } catch (reason) {
    post({ type: "failed", message: reason instanceof Error ? reason.message : String(reason) });
  }
}
