import { cleanup } from "@testing-library/preact";
import { afterEach } from "vitest";

// jsdom lays nothing out and its ranges have no boxes; the editor measures
// ranges after each change, so they answer the empty boxes of a page that
// shows nothing.
if (typeof Range !== "undefined" && typeof Range.prototype.getClientRects !== "function") {
  const proto = Range.prototype as { -readonly [K in keyof Range]: Range[K] };
  proto.getClientRects = () => [] as unknown as DOMRectList;
  proto.getBoundingClientRect = () => new DOMRect();
}

afterEach(() => {
  cleanup();
  // Tests that run in plain Node (worker threads) have no storage.
  if (typeof localStorage !== "undefined") localStorage.clear();
});
