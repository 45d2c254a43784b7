// The page's start-up marks, as wall-clock milliseconds so that they line up
// with the host's; sent to the host only when it asks for them (benchmarks).
import type { HostBridge } from "../sources/types";

const marks: [string, number][] = [];

/** Notes `name` now. Cheap enough to leave in: a few marks per page load. */
export function mark(name: string): void {
  marks.push([name, performance.timeOrigin + performance.now()]);
}

/** Runs `then` once the frame after the current one has begun, so the current one is on screen. */
export function afterPaint(then: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(then));
}

/** Hands every mark so far to the host. */
export function reportMarks(bridge: HostBridge): void {
  bridge.invoke("shell:timeline.report", { marks }).catch(() => {});
}
