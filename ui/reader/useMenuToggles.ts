// The web-image preferences and the host menu's toggles for them: the menu
// shows what is stored, and a change made in the menu is stored.
import { useEffect, useRef } from "preact/hooks";
import type { RemoteImages } from "../readerState";
import { listenToMenuToggles, setMenuToggle } from "../shell/menuToggles";
import type { ReaderFlows } from "./flows";

export function useMenuToggles(flows: ReaderFlows, remote: RemoteImages): void {
  const latest = useRef(flows);
  latest.current = flows;
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (!bridge) return;
    listenToMenuToggles(bridge, (item, on) =>
      latest.current.setRemotePrefs(item === "remote-images" ? { always: on } : { http: on }),
    );
  }, []);
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) setMenuToggle(bridge, "remote-images", remote.always);
  }, [remote.always]);
  useEffect(() => {
    const bridge = window.__IVREL__;
    if (bridge) setMenuToggle(bridge, "http-images", remote.http);
  }, [remote.http]);
}
