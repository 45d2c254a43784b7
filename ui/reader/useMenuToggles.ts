// The preferences the host menu's toggles show (web images, single keys): the
// menu shows what is stored, and a change made in the menu is stored.
import { useEffect, useRef } from "preact/hooks";
import type { RemoteImages } from "./store";
import { listenToMenuToggles, setMenuToggle } from "../shell/menuToggles";
import type { ReaderFlows } from "./flows";

export function useMenuToggles(
  flows: ReaderFlows,
  remote: RemoteImages,
  singleKeys: boolean,
): void {
  const latest = useRef(flows);
  latest.current = flows;
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (!bridge) return;
    listenToMenuToggles(bridge, (item, on) => {
      if (item === "remote-images") latest.current.setRemotePrefs({ always: on });
      else if (item === "http-images") latest.current.setRemotePrefs({ http: on });
      else if (item === "single-keys") latest.current.setSingleKeys(on);
    });
  }, []);
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) setMenuToggle(bridge, "remote-images", remote.always);
  }, [remote.always]);
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) setMenuToggle(bridge, "http-images", remote.http);
  }, [remote.http]);
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) setMenuToggle(bridge, "single-keys", singleKeys);
  }, [singleKeys]);
}
