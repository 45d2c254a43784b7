// The engine has no requestIdleCallback, and without it the editor parses the
// text in the background in slices of 100 ms, which a keystroke waits behind.
// Given one, the editor works in its shortest slices (25 ms), between which
// the page takes input and paints. Installed before the editor loads.

/** Idle time a callback is told it has. */
const IDLE_MS = 10;

export function provideIdleCallbacks(scope: typeof globalThis = globalThis): void {
  if (typeof scope.requestIdleCallback === "function") return;
  scope.requestIdleCallback = (callback) =>
    scope.setTimeout(() => {
      const end = performance.now() + IDLE_MS;
      callback({ didTimeout: false, timeRemaining: () => Math.max(0, end - performance.now()) });
    }, 0) as unknown as number;
  scope.cancelIdleCallback = (handle) => scope.clearTimeout(handle);
}
