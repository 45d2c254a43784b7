// The chunks of a rendered document: each run of its blocks laid out from its
// HTML as the whole would be — sanitized, its headings given the ids of the
// document's outline, its images pointed where the policy says — and its code
// coloured and its diagrams drawn once it is in.
import { describeBlocks, type DocLayout, type HtmlDocument } from "../../render/document";
import type { CodeColours } from "../../render/codeColours";
import { prepareImages, type ImagePolicy } from "../../render/images";
import { insertHtml } from "../../render/insertHtml";
import { PREPARE_MEASURE, prepareForExport } from "../../render/prepare";
import { DIAGRAM_FENCE, drawDiagrams } from "../../render/mermaid";
import { NAMED_PREFIX, sanitizeChildren } from "../../render/sanitize";
import { ChunkedContent, separatedText, type HeadingEntry } from "./chunkedContent";
import type { ChunkSource } from "./chunkView";
import { chunkHeight, measureMetrics } from "./sizes";

const HEADINGS = "h1, h2, h3, h4, h5, h6";

const layouts = new WeakMap<HtmlDocument, DocLayout>();

/** The layout of `doc`: its own, or (a document made without one) one chunk of all of it. */
export function layoutOf(doc: HtmlDocument): DocLayout {
  if (doc.layout) return doc.layout;
  let layout = layouts.get(doc);
  if (!layout) {
    layout = describeBlocks([doc.html], {
      extended: doc.extended === true,
      chunk: Infinity,
    }).layout!;
    layouts.set(doc, layout);
  }
  return layout;
}

export interface RenderedChunkDeps {
  /** How the document's images show now; null leaves them as written. */
  readonly images: () => ImagePolicy | null;
  /** Told when a part too large to lay out is shown as plain text instead. */
  readonly onPlain: () => void;
  /** The document's code colours; null leaves code plain (past what came coloured). */
  readonly colours: CodeColours | null;
  /** Whether the page shows its dark mode (for diagrams). */
  readonly dark: () => boolean;
  /** Told when a chunk's content changed in place after it was laid out. */
  readonly changed: (i: number) => void;
  /** Whether chunk `i` still holds what it was filled with (`generation` counts its fills). */
  readonly holds: (i: number, generation: number) => boolean;
  /** Told how much of a chunk too large to lay out at once is in, from 0 to 1. */
  readonly progress?: (share: number) => void;
}

export class RenderedChunks implements ChunkSource {
  readonly layout: DocLayout;
  /** The index of the first heading of each chunk. */
  private readonly firstHeading: number[];
  private readonly generations: number[];
  private readonly filling = new Set<number>();

  constructor(
    private readonly doc: HtmlDocument,
    private readonly deps: RenderedChunkDeps,
  ) {
    this.layout = layoutOf(doc);
    const count = this.layout.ends.length;
    this.firstHeading = new Array<number>(count + 1).fill(-1);
    this.layout.headingChunks.forEach((chunk, i) => {
      if (this.firstHeading[chunk] === -1) this.firstHeading[chunk] = i;
    });
    this.generations = new Array<number>(count).fill(0);
    performance.clearMeasures?.(PREPARE_MEASURE);
  }

  get count(): number {
    return this.layout.ends.length;
  }

  /** The model of the document for the article's handle, over `view`. */
  content(view: ConstructorParameters<typeof ChunkedContent>[0]): ChunkedContent {
    const { layout, doc } = this;
    const headings: HeadingEntry[] = doc.outline.map((h, i) => ({
      level: h.level,
      id: h.id,
      chunk: layout.headingChunks[i] ?? 0,
    }));
    const names = new Map<string, number>();
    for (const [name, chunk] of layout.anchors) if (!names.has(name)) names.set(name, chunk);
    const extended = doc.extended === true;
    return new ChunkedContent(
      view,
      separatedText(layout.text, layout.textEnds),
      true,
      headings,
      names,
      () => prepareForExport(doc.html, extended, doc.mark),
    );
  }

  fill(i: number, el: HTMLElement, done: () => void): () => void {
    const { layout, doc, deps } = this;
    const html = doc.html.slice(i === 0 ? 0 : layout.ends[i - 1], layout.ends[i]);
    const extended = doc.extended === true;
    const images = deps.images();
    let heading = this.firstHeading[i]!;
    const prepare = (container: HTMLElement, trusted?: (node: Node) => boolean) => {
      const start = performance.now();
      sanitizeChildren(container, extended, trusted);
      // The outline's ids, in its order: the same as the whole document's would be.
      for (const h of container.querySelectorAll(HEADINGS)) {
        const id =
          heading >= 0 && layout.headingChunks[heading] === i
            ? doc.outline[heading]?.id
            : undefined;
        if (id === undefined) continue;
        heading++;
        if (!h.id) h.id = NAMED_PREFIX + id;
      }
      if (images) prepareImages(container, images);
      performance.measure?.(PREPARE_MEASURE, { start });
    };
    const generation = ++this.generations[i]!;
    this.filling.add(i);
    return insertHtml(el, html, {
      sanitize: prepare,
      ...(doc.mark ? { mark: doc.mark } : {}),
      onPlain: deps.onPlain,
      ...(deps.progress ? { onProgress: deps.progress } : {}),
      onDone: () => {
        this.filling.delete(i);
        done();
        this.extras(i, el, generation);
      },
    });
  }

  release(i: number): void {
    // A chunk let go of while it was still going in leaves no bar behind.
    if (this.filling.delete(i)) this.deps.progress?.(1);
  }

  /** Colours the code of chunk `i` and draws its diagrams, now that it is in. */
  private extras(i: number, el: HTMLElement, generation: number): void {
    const { deps } = this;
    const still = () => deps.holds(i, generation) && this.generations[i] === generation;
    deps.colours?.colour(i, el, still, () => deps.changed(i));
    if (el.querySelector(DIAGRAM_FENCE)) {
      void drawDiagrams(el, deps.dark()).then((drawn) => {
        if (drawn > 0 && still()) deps.changed(i);
      });
    }
  }

  key(i: number): string {
    const { ends, textEnds, sizes } = this.layout;
    const s = sizes[i]!;
    const html = ends[i]! - (i === 0 ? 0 : ends[i - 1]!);
    const text = textEnds[i]! - (i === 0 ? 0 : textEnds[i - 1]! + 1);
    return `${html} ${text} ${s.prose} ${s.blocks} ${s.lines} ${s.rows} ${s.headings} ${s.images}`;
  }

  estimates(root: HTMLElement): number[] {
    const metrics = measureMetrics(root);
    return this.layout.sizes.map((size) => chunkHeight(size, metrics));
  }
}
