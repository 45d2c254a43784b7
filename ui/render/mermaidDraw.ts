// One mermaid drawing, from source to SVG text, with the settings no diagram
// may change: shared by the page (in a browser, where it draws itself) and
// the window's diagram page (where every diagram is drawn off the page).
import { IN_PAGE, tooLargeToDraw, type DiagramLimits } from "./diagramSize";

export type Mermaid = (typeof import("mermaid"))["default"];

/**
 * Mermaid's settings: strict security, no HTML in labels, no diagram may
 * change them; its own bounds are those of `limits` (IN_PAGE by default).
 */
export function mermaidConfig(dark: boolean, limits: DiagramLimits = IN_PAGE) {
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
    maxTextSize: limits.text,
    maxEdges: limits.links,
    // A failure throws instead of drawing mermaid's error picture: the page shows its own.
    suppressErrorRendering: true,
    // The classic layout: the newer default loads and runs a far larger engine first.
    layout: "dagre",
  };
}

/**
 * Draws `source` with mermaid as the SVG element `id`, in the dark or light
 * theme, within `limits`. Rejects with the reason when it is too large or
 * mermaid fails. Drawings must go one after another: mermaid keeps global
 * state while it draws (its settings, and scratch elements it finds by id).
 */
export async function drawSvg(
  mermaid: Mermaid,
  id: string,
  source: string,
  dark: boolean,
  limits: DiagramLimits,
): Promise<string> {
  const tooLarge = tooLargeToDraw(source, limits);
  if (tooLarge !== null) throw new Error(tooLarge);
  mermaid.initialize(mermaidConfig(dark, limits));
  try {
    return (await mermaid.render(id, source)).svg;
  } finally {
    // A failed render can leave its drawing and the box around it in the body.
    document.getElementById(id)?.remove();
    document.getElementById(`d${id}`)?.remove();
  }
}
