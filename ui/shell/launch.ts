// The host's answer to the page's first call: the documents the window was
// started with, already read, and whether the host wants start-up marks.
import { dropResultOf, type IngestResult } from "../sources/native";
import type { DropResult, HostBridge } from "../sources/types";

/** The first document's load as the host did it: text and version, or the refusal. */
export type LaunchRead =
  { readonly text: string; readonly version: string | null } | { readonly error: string };

/** The paths the window was started with, taken as a drop, and the first document's load. */
export interface LaunchOpen {
  readonly drop: DropResult;
  /** Null when the drop holds no document. */
  readonly read: LaunchRead | null;
}

export interface Launch {
  /** Null when the window was started without paths (or they were taken already). */
  readonly open: LaunchOpen | null;
  /** The host wants the page's start-up marks (shell:timeline.report). */
  readonly timeline: boolean;
}

export const NO_LAUNCH: Launch = { open: null, timeline: false };

interface LaunchAnswer {
  readonly open: { readonly drop: IngestResult; readonly read: LaunchRead | null } | null;
  readonly timeline: boolean;
}

/**
 * Takes what the window was started with; the page's first call, made before
 * it shows anything. A host that refuses or answers nothing usable gives
 * NO_LAUNCH: the window then starts empty, as it always could.
 */
export async function takeLaunch(bridge: HostBridge): Promise<Launch> {
  let answer: LaunchAnswer;
  try {
    answer = (await bridge.invoke("shell:launch.take")) as LaunchAnswer;
  } catch {
    return NO_LAUNCH;
  }
  if (typeof answer !== "object" || answer === null) return NO_LAUNCH;
  const timeline = answer.timeline === true;
  const open = answer.open;
  if (typeof open !== "object" || open === null || !Array.isArray(open.drop?.docs)) {
    return { open: null, timeline };
  }
  return { open: { drop: dropResultOf(open.drop), read: open.read ?? null }, timeline };
}
