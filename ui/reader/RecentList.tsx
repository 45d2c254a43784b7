// The recent documents and folders on the empty screen, latest first, and
// whether the last ones reopen at start.
import type { RecentEntry } from "./recent";

export interface RecentListProps {
  readonly entries: readonly RecentEntry[];
  readonly reopen: boolean;
  readonly onOpen: (entry: RecentEntry) => void;
  readonly onReopenChange: (on: boolean) => void;
}

export function RecentList({ entries, reopen, onOpen, onReopenChange }: RecentListProps) {
  return (
    <section class="recent" aria-label="Recent documents and folders">
      {entries.length > 0 && (
        <>
          <h2 class="recent-title">Recent</h2>
          <ul class="recent-list">
            {entries.map((entry) => (
              <li key={`${entry.kind}:${entry.ref}`}>
                <button
                  type="button"
                  class="recent-item"
                  data-kind={entry.kind}
                  title={entry.path}
                  onClick={() => onOpen(entry)}
                >
                  <span class="recent-icon" aria-hidden="true">
                    {entry.kind === "folder" ? "📁" : "📄"}
                  </span>
                  <span class="recent-name">{entry.name}</span>
                  {/* Cut at its start (the container runs right to left); the path itself reads left to right. */}
                  <span class="recent-path">
                    <span dir="ltr">{entry.path}</span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      <label class="recent-reopen">
        <input
          type="checkbox"
          checked={reopen}
          onChange={(e) => onReopenChange(e.currentTarget.checked)}
        />
        Reopen the last document and folder at start
      </label>
    </section>
  );
}
