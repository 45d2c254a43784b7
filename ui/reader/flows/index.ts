// The reader window's flows — opening, saving, links and history, the memory
// between runs, export and print, and the view's switches — as plain
// factories over the document source, the store and the render cache, so
// they run and are tested without a page; assembled here into one set.
import type { FlowDeps } from "./deps";
import { createDocumentFlows } from "./documents";
import { createMemoryFlows } from "./memory";
import { createNavigationFlows } from "./navigation";
import { createOutputFlows } from "./output";
import { createViewFlows } from "./view";

export type { FlowDeps, PanePlaces } from "./deps";

export type ReaderFlows = ReturnType<typeof createReaderFlows>;

export function createReaderFlows(deps: FlowDeps) {
  // Opening over unsaved edits is the documents' to ask; the others open through it.
  const { afterEdits, openAt, ...documents } = createDocumentFlows(deps);
  return {
    ...documents,
    ...createNavigationFlows(deps, { openAt }),
    ...createMemoryFlows(deps, { afterEdits }),
    ...createOutputFlows(deps),
    ...createViewFlows(deps),
  };
}
