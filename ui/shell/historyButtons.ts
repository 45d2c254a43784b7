// The mouse's back and forward buttons as the host reports them: its engine
// does not tell the page which side button was pressed, so the host does.
import type { HistoryStep } from "../platform/keys";
import type { HostBridge } from "../sources/types";

/** The payload of the host's "history-step" event. */
export interface HistoryStepPayload {
  readonly step: HistoryStep;
}

/**
 * Calls `onStep` for each side-button press, until the answered function is
 * called. A failed subscription is silent: the toolbar and keys still work.
 */
export function listenToHistoryButtons(
  bridge: HostBridge,
  onStep: (step: HistoryStep) => void,
): () => void {
  let stop: (() => Promise<void>) | null = null;
  let live = true;
  import("./events")
    .then((events) =>
      events.listen<HistoryStepPayload>(bridge, "history-step", ({ payload }) => {
        if (live && (payload.step === "back" || payload.step === "forward")) onStep(payload.step);
      }),
    )
    .then((unlisten) => {
      stop = unlisten;
      if (!live) void unlisten().catch(() => {});
    })
    .catch(() => {});
  return () => {
    live = false;
    if (stop) void stop().catch(() => {});
  };
}
