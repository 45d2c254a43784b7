// Mermaid diagrams in the rendered view: the extended renderer leaves each
// ```mermaid fence as `pre.mermaid`; this draws it. In the window every
// diagram is drawn off the page, by the host's diagram page in a process of
// its own, so that no diagram holds the page; in a browser mermaid draws on
// the page (it needs a DOM), loaded only when a document has such a block,
// within smaller limits. Each drawing becomes an image of its SVG, so the
// SVG's own style sheet applies inside the image while nothing in it can run,
// load or reach the page. A diagram that fails, or is too large to lay out in
// good time (see diagramSize), shows its source and why.
import { IN_PAGE, OFF_PAGE, tooLargeToDraw, type DiagramLimits } from "./diagramSize";
import { drawSvg, type Mermaid } from "./mermaidDraw";

export { mermaidConfig } from "./mermaidDraw";

/** The class of a fence left for drawing, and of a drawn diagram's figure. */
export const DIAGRAM_FENCE = "pre.mermaid";
export const DIAGRAM_CLASS = "ivrel-diagram";

/** The shell's command that draws a diagram off the page: its SVG text, or why not. */
export const DRAW_COMMAND = "shell:diagram.draw";

let loading: Promise<Mermaid> | null = null;
let counter = 0;

function load(): Promise<Mermaid> {
  loading ??= import("mermaid").then((m) => m.default);
  return loading;
}

/** Where diagrams are drawn: the SVG text of one, or a rejection with the reason. */
interface Drawer {
  readonly limits: DiagramLimits;
  draw(id: string, source: string, dark: boolean): Promise<string>;
}

/** Mermaid on the page itself, loaded with the first diagram. */
const inPage: Drawer = {
  limits: IN_PAGE,
  draw: async (id, source, dark) => drawSvg(await load(), id, source, dark, IN_PAGE),
};

/** The host's diagram page, in its own process: mermaid is never loaded here. */
function offPage(invoke: (name: string, args: Record<string, unknown>) => Promise<unknown>) {
  return {
    limits: OFF_PAGE,
    draw: async (id: string, source: string, dark: boolean) => {
      const svg = await invoke(DRAW_COMMAND, { source, theme: dark ? "dark" : "light", id });
      if (typeof svg !== "string") throw new Error("the diagram page answered no drawing");
      return svg;
    },
  } satisfies Drawer;
}

/** The window's diagram page when the page runs in the window, else mermaid here. */
function drawer(): Drawer {
  const bridge = typeof window === "undefined" ? undefined : window.__IVREL__;
  return bridge ? offPage((name, args) => bridge.invoke(name, args)) : inPage;
}

/**
 * An SVG document's text as a `data:` address for an image: re-serialized as
 * XML (mermaid's markup is HTML-flavoured), sized by its view box.
 */
export function svgImageSource(svg: string): string {
  // As XML where it is that already; else as HTML, which mends what XML cannot take.
  const asXml = new DOMParser().parseFromString(svg, "image/svg+xml");
  const xmlRoot = asXml.querySelector("parsererror") ? null : asXml.documentElement;
  const root =
    xmlRoot?.localName === "svg"
      ? xmlRoot
      : new DOMParser().parseFromString(svg, "text/html").querySelector("svg");
  if (!root) throw new Error("the diagram produced no drawing");
  const box = (root.getAttribute("viewBox") ?? "").split(/[\s,]+/).map(Number);
  if (box.length === 4 && box.every(Number.isFinite)) {
    root.setAttribute("width", String(Math.ceil(box[2]!)));
    root.setAttribute("height", String(Math.ceil(box[3]!)));
  }
  root.removeAttribute("style");
  return (
    "data:image/svg+xml;charset=utf-8," +
    encodeURIComponent(new XMLSerializer().serializeToString(root))
  );
}

/** The latest drawing of each source, for an export of the document. */
const drawings = new Map<string, string>();
const DRAWINGS_KEPT = 200;

/**
 * `html` (an export's sanitized body) with each diagram fence the page has
 * drawn replaced by its drawing as an image; fences never drawn stay source.
 */
export function withDrawings(html: string): string {
  if (drawings.size === 0 || !html.includes('class="mermaid"')) return html;
  const template = document.createElement("template");
  template.innerHTML = html;
  for (const fence of template.content.querySelectorAll("pre.mermaid")) {
    const src = drawings.get((fence.textContent ?? "").replace(/\n$/, ""));
    if (src === undefined) continue;
    const figure = template.ownerDocument.createElement("figure");
    figure.className = DIAGRAM_CLASS;
    const img = template.ownerDocument.createElement("img");
    img.alt = "Diagram";
    img.src = src;
    figure.append(img);
    fence.replaceWith(figure);
  }
  return template.innerHTML;
}

/** What a drawn figure was drawn from, to draw it again in the other mode. */
const sources = new WeakMap<Element, string>();

/** The figure that took each fence's place: its drawing leaves the fence out of the page. */
const inPlaceOf = new WeakMap<Node, HTMLElement>();

/** The figure that took the place of `fence` (a node of a view's blocks), if one did. */
export function figureInPlaceOf(fence: Node): HTMLElement | null {
  return inPlaceOf.get(fence) ?? null;
}

function figureFor(source: string): HTMLElement {
  const figure = document.createElement("figure");
  figure.className = DIAGRAM_CLASS;
  sources.set(figure, source);
  return figure;
}

function showFailure(figure: HTMLElement, source: string, err: unknown): void {
  const pre = document.createElement("pre");
  const code = document.createElement("code");
  code.textContent = source;
  pre.append(code);
  const caption = document.createElement("figcaption");
  caption.className = "ivrel-diagram-error";
  caption.textContent = `Diagram not drawn: ${err instanceof Error ? err.message : String(err)}`;
  figure.replaceChildren(pre, caption);
}

async function drawInto(
  draw: Drawer,
  figure: HTMLElement,
  source: string,
  dark: boolean,
): Promise<void> {
  const tooLarge = tooLargeToDraw(source, draw.limits);
  if (tooLarge !== null) {
    showFailure(figure, source, tooLarge);
    return;
  }
  try {
    const svg = await draw.draw(`ivrel-diagram-${++counter}`, source, dark);
    const img = document.createElement("img");
    img.alt = "Diagram";
    img.src = svgImageSource(svg);
    figure.replaceChildren(img);
    if (drawings.size >= DRAWINGS_KEPT) drawings.clear();
    drawings.set(source, img.src);
  } catch (err) {
    showFailure(figure, source, err);
  }
}

/**
 * The end of the last drawing asked for. Drawings go one after another, page
 * wide: mermaid keeps global state while it draws (its settings, and the
 * scratch elements it finds again by id), here or in the diagram page, so a
 * second document, an edit or a change of mode must not start drawing while
 * an earlier drawing runs.
 */
let queue: Promise<unknown> = Promise.resolve();

/**
 * Resolves once every drawing asked for so far has ended: what a print or an
 * export waits for, so that it holds the drawings rather than their sources.
 */
export function diagramsDrawn(): Promise<void> {
  return queue.then(() => {});
}

/** Runs `job` once every drawing asked for before it has ended. */
function afterEarlierDrawings<T>(job: () => Promise<T>): Promise<T> {
  const run = queue.then(job);
  queue = run.catch(() => {});
  return run;
}

/**
 * Draws every fence left for drawing in `article`, and redraws drawn figures
 * when `redraw` (the mode changed), once the drawings asked for before have
 * ended. Answers how many diagrams it handled; nothing is loaded when there
 * are none.
 */
export function drawDiagrams(article: HTMLElement, dark: boolean, redraw = false): Promise<number> {
  const figures = `figure.${DIAGRAM_CLASS}`;
  if (!article.querySelector(DIAGRAM_FENCE) && !(redraw && article.querySelector(figures))) {
    return Promise.resolve(0);
  }
  return afterEarlierDrawings(async () => {
    // What to draw is looked up once it is this call's turn: an earlier call
    // may have turned fences into figures meanwhile.
    const fences = [...article.querySelectorAll<HTMLElement>(DIAGRAM_FENCE)];
    const drawn = redraw ? [...article.querySelectorAll<HTMLElement>(figures)] : [];
    if (fences.length === 0 && drawn.length === 0) return 0;
    const draw = drawer();
    const jobs: [HTMLElement, string][] = [];
    for (const fence of fences) {
      const source = (fence.textContent ?? "").replace(/\n$/, "");
      const figure = figureFor(source);
      // The source stays on show until its drawing takes its place.
      fence.classList.remove("mermaid");
      fence.replaceWith(figure);
      figure.append(fence);
      inPlaceOf.set(fence, figure);
      jobs.push([figure, source]);
    }
    for (const figure of drawn) {
      const source = sources.get(figure);
      if (source !== undefined) jobs.push([figure, source]);
    }
    for (const [figure, source] of jobs) {
      if (!figure.isConnected) continue;
      await drawInto(draw, figure, source, dark);
    }
    return jobs.length;
  });
}

/**
 * Draws the figures of `article` again in the page's new mode each time it
 * changes (a drawing's colours are its mode's); answers what stops that.
 */
export function redrawInEachMode(article: HTMLElement, dark: () => boolean): () => void {
  const modes = new MutationObserver(() => void drawDiagrams(article, dark(), true));
  modes.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
  return () => modes.disconnect();
}
