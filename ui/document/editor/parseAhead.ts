// While the Markdown parse has not reached the text in sight (editing began
// far into a long text, or the caret jumped there), it goes on in short
// slices one after another, rather than only in the language's idle slices,
// which rest 100 ms between two: what is in sight is highlighted in about
// the time its parse takes, and a keystroke meanwhile waits one slice at most.
import { forceParsing, syntaxTreeAvailable } from "@codemirror/language";
import { type EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

/** How long one slice parses before the page takes input and paints again. */
const SLICE_MS = 8;

class ParseAhead {
  private timer: ReturnType<typeof setTimeout> | null = null;

  // From the first update on: the editor's first frame waits for no slice.
  constructor(private readonly view: EditorView) {}

  update(update: ViewUpdate): void {
    if (update.viewportChanged || update.docChanged) this.schedule();
  }

  destroy(): void {
    if (this.timer !== null) clearTimeout(this.timer);
  }

  private schedule(): void {
    if (this.timer !== null || this.reached()) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.reached() && !forceParsing(this.view, this.view.viewport.to, SLICE_MS))
        this.schedule();
    }, 0);
  }

  private reached(): boolean {
    return syntaxTreeAvailable(this.view.state, this.view.viewport.to);
  }
}

export const parseAhead = ViewPlugin.fromClass(ParseAhead);
