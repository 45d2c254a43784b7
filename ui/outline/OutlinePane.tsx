// The outline beside the document: its headings as an indented list, each a
// link that jumps to its heading, the one at the top of the pane marked as
// the reader scrolls. A navigation landmark of its own.
import { useEffect, useRef } from "preact/hooks";
import type { Heading } from "../render/document";

export interface OutlinePaneProps {
  /** The document's headings in order; empty for a document without any or plain text. */
  readonly headings: readonly Heading[];
  /** The id of the heading at the top of the pane, or null. */
  readonly current: string | null;
  readonly onJump: (id: string) => void;
}

export function OutlinePane({ headings, current, onJump }: OutlinePaneProps) {
  const top = Math.min(...headings.map((h) => h.level));
  const nav = useRef<HTMLElement>(null);
  // The marked heading stays in sight in a long outline.
  useEffect(() => {
    const item = nav.current?.querySelector('[aria-current="location"]');
    // Engines without layout (the unit tests' DOM) have no scrolling.
    if (item && "scrollIntoView" in item) item.scrollIntoView({ block: "nearest" });
  }, [current]);
  return (
    <nav class="outline" aria-label="Outline" ref={nav}>
      <div class="outline-head">Outline</div>
      {headings.length === 0 ? (
        <p class="outline-none">No headings</p>
      ) : (
        <ul class="outline-list">
          {headings.map((h) => (
            <li key={h.id} style={{ paddingLeft: `${(h.level - top) * 0.9}em` }}>
              <a
                href={`#${h.id}`}
                class="outline-item"
                data-level={h.level}
                aria-current={h.id === current ? "location" : undefined}
                onClick={(event) => {
                  event.preventDefault();
                  onJump(h.id);
                }}
              >
                {h.text || "(untitled)"}
              </a>
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}
