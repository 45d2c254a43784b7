// The export's own code, loaded on the first "Generate HTML" rather than with
// the page: composing the standalone document, embedding its images, writing it.
export { buildExportHtml } from "./buildExportHtml";
export { composeExport, exportBody } from "./composeExport";
export { selfContained } from "./selfContained";
export { diagramsDrawn } from "../render/mermaid";
