// The editing area's chunk (the editor, the preview beside it), loaded once:
// when editing starts, or ahead of it where the reader is about to.
import { provideIdleCallbacks } from "./idleCallbacks";

type AreaModule = typeof import("./EditorArea");

let loading: Promise<AreaModule> | null = null;
let loaded: AreaModule | null = null;

/** The editing area's module; a failed load is tried again by the next call. */
export function loadEditor(): Promise<AreaModule> {
  provideIdleCallbacks();
  loading ??= import("./EditorArea").then(
    (module) => (loaded = module),
    (err: unknown) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

/** The module, when it is in already. */
export function loadedEditor(): AreaModule | null {
  return loaded;
}
