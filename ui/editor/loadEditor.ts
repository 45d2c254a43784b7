// The editor's chunk, loaded once: when editing starts, or ahead of it where
// the reader is about to (see Toolbar's Edit button).
type EditorModule = typeof import("./codeEditor");

let loading: Promise<EditorModule> | null = null;

/** The editor's module; a failed load is tried again by the next call. */
export function loadEditor(): Promise<EditorModule> {
  loading ??= import("./codeEditor").catch((err: unknown) => {
    loading = null;
    throw err;
  });
  return loading;
}
