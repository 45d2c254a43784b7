// What the page tells the window around it: the title (the document and
// whether it is edited), the look, and the answer to a request to close.
import { useEffect, useRef } from "preact/hooks";
import { PRODUCT_NAME } from "../platform/brand";
import { THEME_KEY, writePref, type UiMode } from "../platform/prefs";
import type { DocRef } from "../sources/types";
import { pageStorage } from "../platform/storage";
import { followUiMode, handleCloseRequests, showDocumentTitle } from "./window";

export function useWindowShell(
  doc: DocRef | null,
  dirty: boolean,
  mode: UiMode,
  closeRequested: () => "close" | "asking",
): void {
  useEffect(() => {
    showDocumentTitle(window.__IVREL__, PRODUCT_NAME, doc?.name ?? null, dirty);
  }, [doc, dirty]);

  useEffect(() => {
    document.documentElement.setAttribute("data-theme", mode);
    writePref(pageStorage(), THEME_KEY, mode);
    followUiMode(window.__IVREL__, mode);
  }, [mode]);

  // Registered once and always answered by the latest handler: registering
  // again on each new set of flows could replace a handler set meanwhile.
  const latest = useRef(closeRequested);
  latest.current = closeRequested;
  useEffect(() => handleCloseRequests(window.__IVREL__, () => latest.current()), []);
}
