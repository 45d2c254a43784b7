// The navigation flows: links followed from the open document — to one of its
// places, another document or a file for the desktop — and Back and Forward.
import type { LinkAction } from "../../document/links";
import type { DocRef } from "../../sources/types";
import { messages } from "../status";
import { sameDoc, stepTarget } from "../history";
import type { FlowDeps } from "./deps";
import type { DocumentFlows } from "./documents";

/** The name a file: URL's last segment shows. */
function fileName(url: string): string {
  const path = new URL(url).pathname.replace(/\/$/, "");
  const segment = path.slice(path.lastIndexOf("/") + 1);
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function createNavigationFlows(
  { fs, current, dispatch, pane, places }: FlowDeps,
  { openAt }: Pick<DocumentFlows, "openAt">,
) {
  const scrollTop = () => pane?.scrollTop() ?? 0;

  /** A move within the open document to the place `fragment` names, as a history entry. */
  const goToFragment = (fragment: string) => {
    const left = scrollTop();
    if (pane?.goTo(fragment)) dispatch({ type: "visited", left });
  };

  /** Hands a local file or folder to the desktop, where the source can. */
  const openOutside = async (url: string): Promise<void> => {
    const name = fileName(url);
    if (!fs.openOutside) {
      dispatch({ type: "say", status: messages.outsideUnavailable(name) });
      return;
    }
    try {
      await fs.openOutside(url);
      dispatch({ type: "say", status: messages.openedOutside(name) });
    } catch (reason) {
      dispatch({ type: "say", status: messages.outsideRefused(name, reason) });
    }
  };

  /** Opens the document a link names, at its fragment; the open document itself just moves. */
  const openLinked = async (from: DocRef, url: string, fragment: string | null): Promise<void> => {
    if (!fs.linkTarget) return;
    let target;
    try {
      target = await fs.linkTarget(from, url);
    } catch (reason) {
      dispatch({ type: "say", status: messages.readFailed(fileName(url), reason) });
      return;
    }
    if (target.kind === "missing") {
      dispatch({ type: "say", status: messages.linkMissing(target.path) });
      return;
    }
    if (target.kind === "other") {
      await openOutside(url);
      return;
    }
    if (sameDoc(target.doc, current().doc)) {
      if (fragment !== null) goToFragment(fragment);
      return;
    }
    const doc = target.doc;
    // Without a fragment it opens where the reader left it, if anywhere.
    await openAt(doc, undefined, () => {
      if (fragment !== null) places?.expect(doc, { fragment });
    });
  };

  /** One step through the history: a move within the open document, or another document read again. */
  const step = (direction: -1 | 1) => {
    const s = current();
    const target = stepTarget(s.history, direction);
    if (!target) return;
    const { entry, to } = target;
    if (sameDoc(entry.doc, s.doc)) {
      const left = scrollTop();
      pane?.scrollTo(entry.top);
      dispatch({ type: "moved", to, left });
      return;
    }
    void openAt(entry.doc, to, () => places?.expect(entry.doc, { top: entry.top }));
  };

  return {
    /** What a click on a link of the open document asks for (other than the web). */
    followLink: (action: LinkAction) => {
      const from = current().doc;
      if (!from) return;
      if (action.type === "fragment") goToFragment(action.id);
      else if (action.type === "document") void openLinked(from, action.url, action.fragment);
      else if (action.type === "file") void openOutside(action.url);
    },
    back: () => step(-1),
    forward: () => step(1),
  };
}
