// Limits a test of the window may set for itself, as page globals its own
// script sets: with them, what the clock decides (stop a render) comes out
// the same on every machine, however fast or slow.

/** The globals, each a number of milliseconds. */
export type TestLimit = "__ivrelRenderLimitMs";

/** The limit a test set under `name`, or undefined when none is set (or it is no number of milliseconds). */
export function testLimit(name: TestLimit): number | undefined {
  const value: unknown = (globalThis as Record<string, unknown>)[name];
  return typeof value === "number" && value >= 0 ? value : undefined;
}
