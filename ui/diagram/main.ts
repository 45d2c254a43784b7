// The diagram page: what the window's hidden diagram view loads, in a web
// process of its own, to draw diagrams off the reader's page. It holds
// mermaid and nothing of the app (no command bridge, storage or network:
// see its content-security policy), and draws what the host asks, one
// diagram at a time, through the frozen `ivrelDiagram` object.
import mermaid from "mermaid";
import { OFF_PAGE } from "../render/diagramSize";
import { drawSvg } from "../render/mermaidDraw";

/** What a drawing answers the host: the SVG text, or why there is none. */
export type DrawAnswer = { readonly svg: string } | { readonly error: string };

/** Draws one diagram in the "dark" or "light" theme as the SVG element `id`; never rejects. */
export async function draw(source: unknown, theme: unknown, id: unknown): Promise<DrawAnswer> {
  if (
    typeof source !== "string" ||
    (theme !== "dark" && theme !== "light") ||
    typeof id !== "string"
  )
    return { error: "a drawing needs a source, a theme and an id" };
  try {
    return { svg: await drawSvg(mermaid, id, source, theme === "dark", OFF_PAGE) };
  } catch (err) {
    return { error: err instanceof Error ? err.message : String(err) };
  }
}

Object.defineProperty(globalThis, "ivrelDiagram", { value: Object.freeze({ draw }) });
