// Mermaid diagrams in the rendered view: the extended renderer leaves each
// ```mermaid fence as `pre.mermaid`; this draws it on the page (mermaid needs
// a DOM), loading mermaid only when a document has such a block. Each drawing
// becomes an image of its SVG, so the SVG's own style sheet applies inside the
// image while nothing in it can run, load or reach the page. A diagram that
// fails, or is too large to lay out in good time (see diagramSize), shows its
// source and why.
import { DIAGRAM_LINKS, DIAGRAM_TEXT, tooLargeToDraw } from "./diagramSize";

/** The class of a fence left for drawing, and of a drawn diagram's figure. */
export const DIAGRAM_FENCE = "pre.mermaid";
export const DIAGRAM_CLASS = "ivrel-diagram";

type Mermaid = (typeof import("mermaid"))["default"];

let loading: Promise<Mermaid> | null = null;
let counter = 0;

function load(): Promise<Mermaid> {
  loading ??= import("mermaid").then((m) => m.default);
  return loading;
}

/** Mermaid's settings: strict security, no HTML in labels, no diagram may change them. */
export function mermaidConfig(dark: boolean) {
  return {
    startOnLoad: false,
    securityLevel: "strict" as const,
    theme: dark ? ("dark" as const) : ("default" as const),
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    // Keys a diagram's own directive may not set.
    secure: [
      "secure",
      "securityLevel",
      "startOnLoad",
      "maxTextSize",
      "maxEdges",
      "suppressErrorRendering",
      "htmlLabels",
      "theme",
      "layout",
    ],
    // Mermaid's own bounds, behind the count of tooLargeToDraw.
    maxTextSize: DIAGRAM_TEXT,
    maxEdges: DIAGRAM_LINKS,
    // A failure throws instead of drawing mermaid's error picture: the page shows its own.
    suppressErrorRendering: true,
    // The classic layout: the newer default loads and runs a far larger engine first.
    layout: "dagre",
  };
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

async function drawInto(mermaid: Mermaid, figure: HTMLElement, source: string): Promise<void> {
  const tooLarge = tooLargeToDraw(source);
  if (tooLarge !== null) {
    showFailure(figure, source, tooLarge);
    return;
  }
  const id = `ivrel-diagram-${++counter}`;
  try {
    const { svg } = await mermaid.render(id, source);
    const img = document.createElement("img");
    img.alt = "Diagram";
    img.src = svgImageSource(svg);
    figure.replaceChildren(img);
    if (drawings.size >= DRAWINGS_KEPT) drawings.clear();
    drawings.set(source, img.src);
  } catch (err) {
    showFailure(figure, source, err);
  } finally {
    // A failed render can leave its drawing and the box around it in the body.
    document.getElementById(id)?.remove();
    document.getElementById(`d${id}`)?.remove();
  }
}

/**
 * The end of the last drawing asked for. Drawings go one after another, page
 * wide: mermaid keeps global state while it draws (its settings, and the
 * scratch elements it finds again by id), so a second document, an edit or a
 * change of mode must not start drawing while an earlier drawing runs.
 */
let queue: Promise<unknown> = Promise.resolve();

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
    const mermaid = await load();
    mermaid.initialize(mermaidConfig(dark));
    const jobs: [HTMLElement, string][] = [];
    for (const fence of fences) {
      const source = (fence.textContent ?? "").replace(/\n$/, "");
      const figure = figureFor(source);
      // The source stays on show until its drawing takes its place.
      fence.classList.remove("mermaid");
      fence.replaceWith(figure);
      figure.append(fence);
      jobs.push([figure, source]);
    }
    for (const figure of drawn) {
      const source = sources.get(figure);
      if (source !== undefined) jobs.push([figure, source]);
    }
    for (const [figure, source] of jobs) {
      if (!figure.isConnected) continue;
      await drawInto(mermaid, figure, source);
    }
    return jobs.length;
  });
}
