// The extended renderer: the UI's Markdown renderer plus the extras of the
// code-hosting sites (alerts, footnotes, emoji shortcodes, math, diagram
// fences, highlighted code). Each extra is loaded and used only when the text
// may use it (see detect.ts); a text that uses none renders exactly as the
// standard renderer renders it. Loaded by the render worker on demand.
import markedFootnote from "marked-footnote";
import type { MarkedExtension, Tokens } from "marked";
import { withoutBom } from "../byteOrderMark";
import {
  blocksWith,
  markdownBlocks,
  markedWith,
  renderMarkdownOrThrow,
  renderWith,
} from "../markdown";
import type { BlockRun } from "../markdownBlocks";
import { protectSpaceLines } from "../referenceRules";
import { alertExtension } from "./alerts";
import { detectExtras, SHORTCODE, usesAny, type ExtrasUse } from "./detect";
import { plainCode, recordCode, type RecordedCode } from "./codeBlocks";
import type { CodeHighlight } from "./highlight";

export type { CodeHighlight } from "./highlight";

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** Mermaid fences as blocks the page draws; until it does (or if it cannot) they show as code. */
const diagramFences: MarkedExtension = {
  renderer: {
    code(token: Tokens.Code) {
      if (token.lang !== "mermaid") return false;
      return `<pre class="mermaid"><code class="language-mermaid">${escapeHtml(token.text)}\n</code></pre>\n`;
    },
  },
};

/** The extensions of one use, in the order they must be registered (the preview's too). */
export async function extensionsFor(use: ExtrasUse): Promise<MarkedExtension[]> {
  const extensions: MarkedExtension[] = [];
  if (use.footnotes) extensions.push(markedFootnote());
  if (use.alerts) extensions.push(alertExtension);
  if (use.emoji) extensions.push((await import("./emoji")).emojiExtension(SHORTCODE));
  if (use.math) extensions.push(...(await import("./math")).mathExtensions);
  // Registered last, so its code renderer sees mermaid fences first.
  if (use.mermaid) extensions.push(diagramFences);
  return extensions;
}

export interface ExtendedRender {
  readonly html: string;
  /** The code blocks that highlighting may colour. */
  readonly codeBlocks: number;
  /**
   * Present when the text has code to highlight: answers the HTML with that
   * code highlighted (only the first `first` blocks, when given), and the
   * blocks highlighted.
   */
  readonly highlight:
    ((first?: number) => Promise<{ html: string; blocks: readonly CodeHighlight[] }>) | null;
}

/** Loads the highlighting (once; later calls share the load). */
export function loadHighlighting(): Promise<typeof import("./highlight")> {
  return import("./highlight");
}

/** A text lexed as far as its blocks with the extras it may use, and the code its render records. */
export interface ExtendedRun {
  readonly run: BlockRun;
  /** Filled as `run` renders: the code blocks highlighting may colour, in order. */
  readonly code: RecordedCode[];
}

/**
 * Lexes `text` as far as its blocks with the extras it may use (those of
 * `use`, found in the text itself by default), highlighting left out: the
 * blocks render plain, and their code is recorded for highlighting after.
 */
export async function extendedRun(
  text: string,
  use: ExtrasUse = detectExtras(text),
): Promise<ExtendedRun> {
  const code: RecordedCode[] = [];
  if (!usesAny(use)) return { run: markdownBlocks(text), code };
  const extensions = await extensionsFor(use);
  // Registered first, so the drawn fences' renderers are asked before it.
  if (use.highlight) extensions.unshift(recordCode(code));
  return { run: blocksWith(markedWith(...extensions), text), code };
}

/**
 * Renders `text` with the extras it may use (those of `use`, found in the
 * text itself by default), highlighting left out: the answer shows at once,
 * and `highlight` gives the highlighted HTML after. `marks` go last, after
 * the extras (the render worker's trust marks).
 */
export async function renderExtended(
  text: string,
  use: ExtrasUse = detectExtras(text),
  marks: readonly MarkedExtension[] = [],
): Promise<ExtendedRender> {
  if (!usesAny(use)) {
    const html = marks.length
      ? renderWith(markedWith(...marks), text)
      : renderMarkdownOrThrow(text);
    return { html, codeBlocks: 0, highlight: null };
  }
  const code: RecordedCode[] = [];
  const extensions = [...(await extensionsFor(use)), ...marks];
  // Registered first, so the drawn fences' renderers are asked before it.
  if (use.highlight) extensions.unshift(recordCode(code));
  const source = protectSpaceLines(withoutBom(text));
  const parsed = markedWith(...extensions).parse(source.text, { async: false });
  const html = source.restore(parsed);
  if (code.length === 0) return { html, codeBlocks: 0, highlight: null };
  return {
    html,
    codeBlocks: code.length,
    highlight: async (first = code.length) => {
      const { highlightInto, HIGHLIGHT_BUDGET } = await loadHighlighting();
      // Highlighting finds the blocks in the HTML as the renderer wrote them.
      const done = highlightInto(parsed, code.slice(0, first), HIGHLIGHT_BUDGET, plainCode);
      return {
        html: source.restore(done.html),
        blocks: done.blocks.map((b) => ({
          text: source.restore(b.text),
          html: source.restore(b.html),
        })),
      };
    },
  };
}
