// The reader window's status bar: the one status line, the editing and zoom
// badges, and the product, version and platform.
import { APP_VERSION, PRODUCT_NAME } from "../brand";
import type { StatusMessage } from "../status";

export interface StatusBarProps {
  readonly status: StatusMessage;
  readonly editing: boolean;
  readonly dirty: boolean;
  /** Percent. */
  readonly zoom: number;
  readonly saveKey: string;
  /** The platform's name as the bar shows it ("Linux", "web"). */
  readonly platform: string;
}

export function StatusBar({ status, editing, dirty, zoom, saveKey, platform }: StatusBarProps) {
  return (
    <footer class="status" data-tone={status.tone}>
      <span class="status-text">{status.text}</span>
      {editing && <span class="badge">{dirty ? `editable — ${saveKey} saves` : "editable"}</span>}
      {zoom !== 100 && <span class="badge">{`${zoom}%`}</span>}
      <span class="version">{`${PRODUCT_NAME} v${APP_VERSION} · ${platform}`}</span>
    </footer>
  );
}
