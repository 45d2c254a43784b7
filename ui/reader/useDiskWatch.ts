// The open document on disk: watched while open, and read again after an
// outside change while it holds no unsaved edits; the status line says when
// the system's limit on watches keeps the watch from following changes.
import { useEffect, useRef } from "preact/hooks";
import { loadDoc } from "./outsideChanges";
import { isDirty, type ReaderAction, type ReaderState } from "./store";
import type { DiskChange, DocSource } from "../sources/types";
import type { ReaderFlows } from "./flows";

export function useDiskWatch(
  fs: DocSource,
  state: ReaderState,
  current: () => ReaderState,
  dispatch: (action: ReaderAction) => void,
  flows: ReaderFlows,
): void {
  const { doc } = state;
  // Watched while open; the version the watch starts at catches a change made
  // between the read and the start of the watch, unless a newer report came first.
  useEffect(() => {
    if (!fs.watchDoc) return;
    const watched = doc;
    let reported = false;
    fs.watchDoc(
      watched,
      (change) => {
        reported = true;
        if (watched) flows.diskChanged(watched, change);
      },
      () => {
        if (watched && current().doc === watched) flows.docUnfollowed(watched);
      },
    )
      .then((version) => {
        if (!watched || version === undefined || reported || current().doc !== watched) return;
        flows.diskChanged(watched, { kind: version === null ? "removed" : "changed", version });
      })
      .catch(() => {});
  }, [fs, flows, doc, current]);

  // A clean document shows what is on disk: read it again after an outside change.
  const reloading = useRef<DiskChange | null>(null);
  const dirty = isDirty(state);
  useEffect(() => {
    const change = state.disk;
    if (!doc || change?.kind !== "changed" || dirty || state.saving > 0) return;
    if (reloading.current === change) return;
    reloading.current = change;
    loadDoc(fs, doc).then(
      ({ text, version }) => dispatch({ type: "reloaded", doc, change, text, version }),
      (reason: unknown) => dispatch({ type: "reloadFailed", doc, change, reason }),
    );
  }, [fs, doc, state.disk, dirty, state.saving, dispatch]);
}
