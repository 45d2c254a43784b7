// The document flows: opening (by the pickers, a drop or the tree), editing,
// saving, closing the document and the window, and what the watches report.
import { bufferText, type EditBuffer } from "../../document/editor/editBuffer";
import { loadDoc, saveGuarded } from "../outsideChanges";
import { planDrop } from "../../platform/pageDrops";
import type {
  DiskChange,
  DocRef,
  DropResult,
  FolderChanges,
  FolderResult,
} from "../../sources/types";
import { messages } from "../status";
import { discardEdits, type Leaving, saveFirst, saveQuestion } from "../questions";
import { isDirty } from "../store";
import type { FlowDeps } from "./deps";

/** The part of `path` after its last "/". */
const basename = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export type DocumentFlows = ReturnType<typeof createDocumentFlows>;

export function createDocumentFlows({ fs, current, dispatch, ask, closeWindow, pane }: FlowDeps) {
  /**
   * Runs `go` once unsaved edits would no longer be lost: at once when there
   * are none; else after asking Save, Discard or Cancel — after the save on
   * Save, with `discarding` (the edits the user let go) on Discard, never on
   * Cancel or when the save did not make the document clean.
   */
  const afterEdits = (leaving: Leaving, go: (discarding?: EditBuffer) => void): Promise<void> => {
    const s = current();
    if (!isDirty(s) || !s.doc || s.buffer === null) {
      go();
      return Promise.resolve();
    }
    const edits = s.buffer;
    return ask(saveFirst(s.doc.name, leaving)).then(async (answer) => {
      if (answer === "discard") return go(edits);
      if (answer !== "save") return;
      await save();
      // A save that failed, was declined or only downloaded leaves the edits unsaved.
      if (!isDirty(current())) go();
    });
  };

  /**
   * Reads `ref` and shows it, as a new history entry or the entry `move`;
   * `discarding` holds the edits the user let go for it.
   */
  const load = (ref: DocRef, move?: number, discarding?: EditBuffer): Promise<void> =>
    loadDoc(fs, ref).then(
      ({ text, version }) => {
        // What is on show is still the document being left.
        const left = pane?.scrollTop() ?? 0;
        dispatch({
          type: "opened",
          doc: ref,
          text,
          version,
          left,
          ...(move === undefined ? {} : { move }),
          ...(discarding === undefined ? {} : { discarding }),
        });
      },
      (reason: unknown) => dispatch({ type: "readFailed", doc: ref, reason }),
    );

  /**
   * Opens `ref` once unsaved edits would no longer be lost (see `afterEdits`),
   * as a new history entry or the entry `move`; `before` runs just before it
   * is read. Resolves once it is shown, or once nothing is opened.
   */
  const openAt = (ref: DocRef, move?: number, before?: () => void): Promise<void> => {
    let read: Promise<void> = Promise.resolve();
    const asked = afterEdits({ kind: "open", other: ref.name }, (discarding) => {
      before?.();
      read = load(ref, move, discarding);
    });
    return asked.then(() => read);
  };

  const openDoc = (ref: DocRef): Promise<void> => openAt(ref);

  /**
   * Folder first, then the first document; `items` is null for the host's
   * drops. `launched` holds the paths given on a command line or a launch,
   * which are reported when none of them could be opened.
   */
  const takeDrop = (
    result: DropResult,
    items: number | null,
    launched: readonly string[] | null = null,
  ) => {
    const plan = planDrop(result, items);
    if (plan.folder) dispatch({ type: "folderDropped", folder: plan.folder });
    if (plan.open) void openDoc(plan.open);
    else if (plan.warn) dispatch({ type: "say", status: messages.nothingDroppable() });
    else if (launched?.length && !plan.folder)
      dispatch({ type: "say", status: messages.cannotOpen(launched.map(basename)) });
  };

  // The file is chosen first: a dismissed dialog asks nothing about the edits.
  const openFile = () => {
    fs.openFile().then(
      (ref) => {
        if (ref) void openDoc(ref);
      },
      () => {},
    );
  };

  const openFolder = () => {
    fs.openFolder?.().then(
      (folder) => {
        if (folder) dispatch({ type: "folderOpened", folder });
      },
      () => {},
    );
  };

  let closing: Promise<void> | null = null;

  // One save at a time: each starts from the version the one before it wrote.
  let saves: Promise<void> = Promise.resolve();
  const save = (): Promise<void> => {
    const s = current();
    if (!s.doc || s.buffer === null) return saves;
    const saving = { doc: s.doc, text: bufferText(s.buffer) };
    dispatch({ type: "saveStarted" });
    saves = saves.then(async () => {
      const now = current();
      // A save queued behind another for the same document starts from what that one wrote.
      const known = now.doc === saving.doc ? now.version : s.version;
      try {
        const confirm = (question: string) =>
          ask(saveQuestion(question, saving.doc.name)).then((answer) => answer === "yes");
        const done = await saveGuarded(fs, saving.doc, saving.text, known, confirm);
        if (done.type === "declined") dispatch({ type: "saveDeclined" });
        else dispatch({ type: "saved", ...saving, outcome: done.outcome, version: done.version });
      } catch (reason) {
        dispatch({ type: "saveFailed", reason });
      }
    });
    return saves;
  };

  return {
    afterEdits,
    openAt,
    openDoc,
    takeDrop,
    openFile,
    openFolder,
    save,
    diskChanged: (doc: DocRef, change: DiskChange) =>
      dispatch(
        change.kind === "renamed"
          ? { type: "docRenamed", doc, to: change.to }
          : { type: "diskChanged", doc, change },
      ),
    folderChanged: (path: string, changes: FolderChanges) =>
      dispatch({ type: "folderChanged", path, changes }),
    /** The open folder's or document's watch is past the system's limit on watches. */
    folderUnfollowed: (folder: FolderResult) =>
      dispatch({ type: "say", status: messages.folderUnfollowed(folder.root) }),
    docUnfollowed: (doc: DocRef) =>
      dispatch({ type: "say", status: messages.docUnfollowed(doc.name) }),
    edit: () => dispatch({ type: "edit" }),
    input: (text: EditBuffer) => dispatch({ type: "input", text }),
    /** Ends editing; edits are dropped only once the user agrees. */
    cancel: (): Promise<void> => {
      const s = current();
      if (!s.doc || !isDirty(s)) {
        dispatch({ type: "cancel" });
        return Promise.resolve();
      }
      return ask(discardEdits(s.doc.name)).then((answer) => {
        if (answer === "discard") dispatch({ type: "cancel" });
      });
    },
    closeFile: (): Promise<void> =>
      current().doc
        ? afterEdits({ kind: "close" }, (discarding) => dispatch({ type: "closeFile", discarding }))
        : Promise.resolve(),
    /**
     * The window is asked to close: "close" at once when nothing would be
     * lost, else "asking" while the question shows; the window closes once
     * the edits are saved or discarded. A request while asking asks nothing more.
     */
    closeRequested: (): "close" | "asking" => {
      if (closing) return "asking";
      if (!isDirty(current())) return "close";
      closing = afterEdits({ kind: "window" }, closeWindow).finally(() => {
        closing = null;
      });
      return "asking";
    },
    closeFolder: () => dispatch({ type: "closeFolder" }),
    setCollapsed: (collapsed: ReadonlySet<string>) => dispatch({ type: "collapsed", collapsed }),
  };
}
