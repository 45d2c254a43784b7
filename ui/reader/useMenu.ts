// The application menu as the reader window uses it: the host hears what the
// page's items can do whenever that changes, and each choice runs.
import { useEffect, useRef } from "preact/hooks";
import { listenToMenu, sendMenu, type MenuPayload, type MenuUpdate } from "../shell/menu";
import type { HostBridge } from "../sources/types";

/** Without the host (a browser) there is no menu, and nothing happens. */
export function useMenu(
  bridge: HostBridge | undefined,
  update: MenuUpdate,
  run: (payload: MenuPayload) => void,
): void {
  const runs = useRef(run);
  runs.current = run;
  useEffect(() => {
    if (bridge) listenToMenu(bridge, (payload) => runs.current(payload));
  }, [bridge]);
  const text = JSON.stringify(update);
  useEffect(() => {
    if (bridge) sendMenu(bridge, update);
  }, [bridge, text]);
}
