// The output flows: the open document exported as one HTML file, and printed.
import { activeThemeName } from "../../appearance/themeStore";
import type { RenderedDocument } from "../../render/document";
import type { ExportPlace } from "../../sources/types";
import { isMarkdownName } from "../../text/names";
import { shownText } from "../store";
import type { FlowDeps } from "./deps";

export function createOutputFlows({
  fs,
  cache,
  current,
  dispatch,
  themes,
  print,
  layOut,
}: FlowDeps) {
  const exportHtml = async (): Promise<void> => {
    const s = current();
    if (!s.doc) return;
    const target = s.doc;
    const text = shownText(s);
    // The Markdown renders off the page's thread and under its time limit, or comes from
    // the cache when the view has it already.
    let document: RenderedDocument = { kind: "plain", text };
    if (isMarkdownName(target.name)) {
      const result = await cache.render(target, text);
      if (!result) return;
      document = result.document;
    }
    // Where it goes is asked first, where the source can, so links are written relative to it.
    let to: ExportPlace | undefined;
    try {
      const picked = fs.pickExport ? await fs.pickExport(target) : undefined;
      if (picked === null) {
        dispatch({ type: "exported", outcome: { mode: "cancelled" } });
        return;
      }
      to = picked;
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
      return;
    }
    let exporting: typeof import("../../export/exportDocument");
    try {
      exporting = await import("../../export/exportDocument");
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
      return;
    }
    const { buildExportHtml, composeExport, diagramsDrawn, exportBody, selfContained } = exporting;
    // A diagram still being drawn goes in drawn, not as its source.
    await diagramsDrawn();
    const images = fs.imagesOf?.(target) ?? null;
    const body = await selfContained(exportBody(document), {
      base: fs.docBase?.(target) ?? null,
      to: to?.url ?? null,
      data: images ? (url) => images.data(url) : null,
    }).finally(() => images?.dispose());
    const theme = themes();
    const options = composeExport({
      doc: target,
      body: body.html,
      working: theme.working,
      themeName: activeThemeName(theme.customs, theme.selectedId, theme.working),
      extended: document.kind === "html" && document.extended === true,
    });
    try {
      const html = buildExportHtml(options);
      const outcome = await (to ? fs.exportHtml(target, html, to) : fs.exportHtml(target, html));
      dispatch({ type: "exported", outcome, linked: body.linked });
    } catch (reason) {
      dispatch({ type: "exportFailed", reason });
    }
  };

  const printDoc = async (): Promise<void> => {
    if (!current().doc || !print) return;
    // A long document is laid out only near the reader: it would print in
    // part, a diagram being drawn as its source.
    await layOut?.();
    print();
  };

  return { exportHtml, print: printDoc };
}
