// Moves through the history that a document's read does not make: within the
// open document, by a link to one of its places or by Back and Forward.
import { moveTo, visit } from "../history";
import type { Handlers } from "./state";

export type HistoryAction =
  /** A move within the open document (a link to one of its headings): a new history entry. */
  | { readonly type: "visited"; readonly left: number }
  /** A history move within the open document: entry `to` is on show. */
  | { readonly type: "moved"; readonly to: number; readonly left: number };

export const historyHandlers: Handlers<HistoryAction> = {
  visited: (s, a) => (s.doc ? { ...s, history: visit(s.history, s.doc, a.left, true) } : s),
  moved: (s, a) => ({ ...s, history: moveTo(s.history, a.to, a.left) }),
};
