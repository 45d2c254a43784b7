// The browser build's folder-search worker: one search per worker, answered
// by `answerFindRequest`. Stopped by being terminated.
import type { FindReply, FindRequest } from "./protocol";
import { answerFindRequest } from "./answerFind";

addEventListener("message", (event: MessageEvent<FindRequest>) => {
  void answerFindRequest(event.data, (reply: FindReply) => postMessage(reply));
});
