// The page's start-up marks, as wall-clock milliseconds so that they line up
// with the host's; sent to the host only when it asks for them (benchmarks).
import type { HostBridge } from "../sources/types";

const marks: [string, number][] = [];

/** Notes `name` now. Cheap enough to leave in: a few marks per page load. */
export function mark(name: string): void {
  marks.push([name, performance.timeOrigin + performance.now()]);
}

/** The marks so far, oldest first. */
export function marksSoFar(): readonly (readonly [string, number])[] {
  return marks;
}

/**
 * Once the frame after the current one has begun (so the current one is on
 * screen), notes "painted" and hands every mark to the host.
 */
export function reportAfterPaint(bridge: HostBridge): void {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      mark("painted");
      bridge.invoke("shell:timeline.report", { marks }).catch(() => {});
    }),
  );
}
