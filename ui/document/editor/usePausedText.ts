// The edit buffer's text for what may lag behind the typing (the status
// line's counts): made once the buffer has stayed the same for a moment, so
// that typing into a large document never turns it into one string per key.
import { useEffect, useState } from "preact/hooks";
import { bufferText, type EditBuffer } from "./editBuffer";

/** How long the buffer stays the same before its text is made. */
export const PAUSE_MS = 300;

/** The text of `buffer` as of the last pause in its changes; null before the first, or without one. */
export function usePausedText(buffer: EditBuffer | null): string | null {
  const [paused, setPaused] = useState<{ buffer: EditBuffer; text: string } | null>(null);
  useEffect(() => {
    if (buffer === null || paused?.buffer === buffer) return undefined;
    const timer = setTimeout(() => setPaused({ buffer, text: bufferText(buffer) }), PAUSE_MS);
    return () => clearTimeout(timer);
  }, [buffer]);
  return buffer === null ? null : (paused?.text ?? null);
}
