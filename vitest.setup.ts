import { cleanup } from "@testing-library/preact";
import { afterEach } from "vitest";

afterEach(() => {
  cleanup();
  // Tests that run in plain Node (worker threads) have no storage.
  if (typeof localStorage !== "undefined") localStorage.clear();
});
