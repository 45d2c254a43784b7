// Scroll sync between the editor and the preview beside it, by source line:
// the line at the editor's top maps to the preview's blocks by the lines they
// start on, interpolated between two blocks, and the preview's top maps back
// the same way. Whichever side the reader scrolls leads; the other follows
// without answering back. Positions are read from the page each time, so
// images that load later, or blocks that change, never leave the mapping stale.

/** A block of the preview: where its top is in the scrolled content, and its source line. */
export interface Anchor {
  readonly top: number;
  readonly line: number;
}

/**
 * The preview's blocks in document order, read one at a time: a block's top
 * costs a look at the layout, so the mapping reads as few as it can.
 */
export interface Anchors {
  readonly length: number;
  line(i: number): number;
  top(i: number): number;
}

/** A list of anchors as `Anchors`. */
export function anchorList(list: readonly Anchor[]): Anchors {
  return { length: list.length, line: (i) => list[i]!.line, top: (i) => list[i]!.top };
}

/** The top of both: the preview's top stands for the start of the source, before its first line. */
const START: Anchor = { top: 0, line: 0 };

const at = (anchors: Anchors, i: number): Anchor => ({
  top: anchors.top(i),
  line: anchors.line(i),
});

/**
 * The anchors on either side of `value` of the anchors' `key` (both grow in
 * document order): the start before the first, and the content's end, where
 * the last block runs on to, after the last.
 */
function around(
  anchors: Anchors,
  key: keyof Anchor,
  value: number,
  lines: number,
  height: number,
): readonly [Anchor, Anchor] {
  let lo = 0;
  let hi = anchors.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (anchors[key](mid) <= value) lo = mid + 1;
    else hi = mid;
  }
  return [
    lo > 0 ? at(anchors, lo - 1) : START,
    lo < anchors.length ? at(anchors, lo) : { top: height, line: lines + 1 },
  ];
}

/**
 * The preview's offset for the (fractional) source `line`, among `anchors`
 * (in document order); `lines` and `height` are the source's line count and
 * the preview's content height, which the last block runs on to.
 */
export function offsetOfLine(
  anchors: Anchors,
  line: number,
  lines: number,
  height: number,
): number {
  const [a, b] = around(anchors, "line", line, lines, height);
  if (b.line <= a.line) return a.top;
  return a.top + ((line - a.line) / (b.line - a.line)) * (b.top - a.top);
}

/** The (fractional) source line at the preview's `offset`: the inverse of `offsetOfLine`. */
export function lineOfOffset(
  anchors: Anchors,
  offset: number,
  lines: number,
  height: number,
): number {
  const [a, b] = around(anchors, "top", offset, lines, height);
  if (b.top <= a.top) return a.line;
  return a.line + ((offset - a.top) / (b.top - a.top)) * (b.line - a.line);
}

/** What the sync needs of the editor. */
export interface EditorLines {
  readonly scroller: HTMLElement;
  /** The source's line count. */
  lines(): number;
  /** The (fractional) line at the top of the editor's view. */
  topLine(): number;
  /** Scrolls so that the (fractional) `line` is at the top. */
  scrollToLine(line: number): void;
}

/** The preview's blocks that show, in order: how many, each one's first element and line. */
export interface PreviewBlocks {
  readonly length: number;
  element(i: number): HTMLElement;
  line(i: number): number;
}

/** What the sync needs of the preview. */
export interface PreviewLines {
  readonly scroller: HTMLElement;
  blocks(): PreviewBlocks;
}

/** The reader's own ways of moving a pane: a pane they use leads, the other follows. */
const INPUTS = ["wheel", "pointerdown", "keydown", "touchstart"] as const;

/** The preview's blocks, their tops as offsets in its scrolled content, read as asked for. */
function placed(preview: PreviewLines): Anchors {
  const box = preview.scroller.getBoundingClientRect().top - preview.scroller.scrollTop;
  const blocks = preview.blocks();
  const tops = new Map<number, number>();
  return {
    length: blocks.length,
    line: (i) => blocks.line(i),
    top: (i) => {
      let top = tops.get(i);
      if (top === undefined)
        tops.set(i, (top = blocks.element(i).getBoundingClientRect().top - box));
      return top;
    },
  };
}

export interface ScrollSync {
  /** Brings the preview to where the editor is (after the preview changed). */
  followEditor(): void;
  dispose(): void;
}

/**
 * Keeps the two in step. The pane the reader last used (scrolled with the
 * wheel, pressed, typed in) leads: its scrolling moves the other, whose own
 * scroll events, caused by the sync, move nothing back, so the two never
 * answer each other.
 */
export function syncScroll(editor: EditorLines, preview: PreviewLines): ScrollSync {
  let frame = 0;
  let leader: "editor" | "preview" = "editor";
  // A follow of the editor waits for it to lay out the lines it scrolled to.
  let check = 0;

  // At either end of its text, the one that leads has the other at the same end.
  const atTop = (el: HTMLElement) => el.scrollTop <= 1;
  const atEnd = (el: HTMLElement) => el.scrollTop >= el.scrollHeight - el.clientHeight - 1;
  const followEditor = () => {
    const target = preview.scroller;
    const last = target.scrollHeight - target.clientHeight;
    let top = offsetOfLine(placed(preview), editor.topLine(), editor.lines(), target.scrollHeight);
    if (atTop(editor.scroller)) top = 0;
    else if (atEnd(editor.scroller)) top = last;
    target.scrollTop = Math.max(0, Math.min(last, Math.round(top)));
  };
  const followPreview = (again: boolean) => {
    const source = preview.scroller;
    const target = editor.scroller;
    if (atTop(source)) target.scrollTop = 0;
    else if (atEnd(source)) target.scrollTop = target.scrollHeight - target.clientHeight;
    else {
      const line = lineOfOffset(
        placed(preview),
        source.scrollTop,
        editor.lines(),
        source.scrollHeight,
      );
      editor.scrollToLine(line);
      // Lines far off were placed by the editor's estimate of their heights:
      // once it has laid them out, the same line again.
      if (again) check = requestAnimationFrame(() => followPreview(false));
    }
  };
  const schedule = () => {
    if (frame !== 0) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (leader === "editor") followEditor();
      else followPreview(true);
    });
  };
  const listeners: [HTMLElement, string, (e: Event) => void, boolean][] = [];
  const listen = (el: HTMLElement, type: string, fn: (e: Event) => void, capture = false) => {
    el.addEventListener(type, fn, { passive: true, capture });
    listeners.push([el, type, fn, capture]);
  };
  for (const input of INPUTS) {
    listen(editor.scroller, input, () => (leader = "editor"), true);
    listen(preview.scroller, input, () => (leader = "preview"), true);
  }
  listen(editor.scroller, "scroll", () => {
    if (leader === "editor") schedule();
  });
  listen(preview.scroller, "scroll", () => {
    if (leader === "preview") schedule();
  });
  // An image that comes in moves what follows it: the leader's place is taken up again.
  listen(preview.scroller, "load", schedule, true);
  return {
    followEditor: () => {
      if (leader === "editor") schedule();
    },
    dispose: () => {
      cancelAnimationFrame(frame);
      cancelAnimationFrame(check);
      for (const [el, type, fn, capture] of listeners) el.removeEventListener(type, fn, capture);
    },
  };
}
