// The reader window's status bar: the one status line, the editing and zoom
// badges, the document's counts, and the product, version and platform.
import { APP_VERSION, PRODUCT_NAME } from "../platform/brand";
import type { StatusMessage } from "./status";
import { isDirty, isEditing, type ReaderState } from "./store";

export interface StatusBarProps {
  readonly status: StatusMessage;
  readonly editing: boolean;
  readonly dirty: boolean;
  /** Percent. */
  readonly zoom: number;
  readonly saveKey: string;
  /** The platform's name as the bar shows it ("Linux", "web"). */
  readonly platform: string;
  /** The open document's word count and reading time; null without a document. */
  readonly counts?: string | null;
}

/** The status bar's props that come of the reader's state alone. */
export function statusBarState(s: ReaderState) {
  return {
    status: s.status,
    editing: isEditing(s),
    dirty: isDirty(s),
    zoom: s.zoom,
  } satisfies Partial<StatusBarProps>;
}

export function StatusBar(props: StatusBarProps) {
  const { status, editing, dirty, zoom, saveKey, platform, counts } = props;
  return (
    <footer class="status" data-tone={status.tone}>
      {/* A polite live region: each new outcome is read out when the reader pauses. */}
      <span class="status-text" role="status" aria-live="polite">
        {status.text}
      </span>
      {editing && <span class="badge">{dirty ? `editable — ${saveKey} saves` : "editable"}</span>}
      {zoom !== 100 && <span class="badge">{`${zoom}%`}</span>}
      {counts && <span class="counts">{counts}</span>}
      <span class="version">{`${PRODUCT_NAME} v${APP_VERSION} · ${platform}`}</span>
    </footer>
  );
}
