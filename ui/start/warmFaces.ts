// While the worker renders the window's first document, the page's own thread
// would sit idle: it lays out, unseen, a line of each face and size documents
// use most, so that the fonts are loaded, the stylesheet's rules and the code
// that prepares a document are warm when the reader and the document are laid
// out for the first paint.

/** Constant markup of this file's own, never a document's. */
const SAMPLE =
  "<h1>Ag</h1><h2>Ag</h2><h3>Ag</h3>" +
  "<p>Ag <strong>Ag</strong> <em>Ag</em> <code>Ag</code> <a href='#'>Ag</a></p>" +
  "<pre><code>Ag</code></pre><table><tr><th>Ag</th><td>Ag</td></tr></table>" +
  "<ul><li>Ag</li></ul><blockquote><p>Ag</p></blockquote>";

/**
 * Lays the sample out in `parent` (the page's body) and takes it away again;
 * with `prepare`, the sample first goes through it as a document's batch does
 * (the sanitizer, heading ids), so their first run is not the document's.
 */
export function warmFaces(
  parent: HTMLElement = document.body,
  prepare?: (container: HTMLElement) => void,
): void {
  const stage = document.createElement("div");
  stage.className = "doc-stage start-sample";
  stage.setAttribute("aria-hidden", "true");
  const sample = document.createElement("article");
  sample.className = "doc";
  sample.innerHTML = SAMPLE;
  prepare?.(sample);
  stage.append(sample);
  parent.append(stage);
  void stage.offsetHeight;
  stage.remove();
}
