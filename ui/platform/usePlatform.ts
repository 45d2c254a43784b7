// The platform the window runs on, as its labels name it: the save key, the
// system's name in the status bar, and whether shortcuts are the Mac's.
import { useMemo } from "preact/hooks";
import { isMacPlatform, osName, saveKeyLabel } from "./keys";
import type { DocSource } from "../sources/types";

export interface Platform {
  readonly saveKey: string;
  readonly name: string;
  readonly mac: boolean;
}

export function usePlatform(fs: DocSource): Platform {
  return useMemo(() => {
    const mac = isMacPlatform(navigator);
    return {
      saveKey: saveKeyLabel(mac),
      name: fs.platform === "native" ? osName(navigator) : "web",
      mac,
    };
  }, [fs]);
}
