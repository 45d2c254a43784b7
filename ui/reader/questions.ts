// Every question the reader window asks, with its wording and buttons.
import type { Question } from "../dialog/questions";
import { OVERWRITE_QUESTION, READ_ONLY_QUESTION } from "./outsideChanges";

export type SaveFirst = "save" | "discard" | "cancel";

/** What is about to drop the unsaved edits. */
export type Leaving =
  | { readonly kind: "window" }
  | { readonly kind: "close" }
  | { readonly kind: "open"; readonly other: string };

const SAVE_FIRST = [
  { answer: "save", label: "Save", tone: "primary" },
  { answer: "discard", label: "Discard", tone: "danger" },
  { answer: "cancel", label: "Cancel" },
] as const;

function leavingText(leaving: Leaving): string {
  switch (leaving.kind) {
    case "window":
      return "Closing the window loses the edits that are not saved.";
    case "close":
      return "Closing the document loses the edits that are not saved.";
    case "open":
      return `Opening ${leaving.other} loses the edits that are not saved.`;
  }
}

/** Save, Discard or Cancel before the edits to `name` would be lost. */
export function saveFirst(name: string, leaving: Leaving): Question<SaveFirst> {
  return {
    title: `Save changes to ${name}?`,
    text: leavingText(leaving),
    choices: SAVE_FIRST,
    confirm: "save",
    cancel: "cancel",
  };
}

/** Cancel while the edit holds changes. */
export function discardEdits(name: string): Question<"discard" | "keep"> {
  return {
    title: `Discard your edits to ${name}?`,
    text: "The document goes back to its last saved text.",
    choices: [
      { answer: "discard", label: "Discard", tone: "danger" },
      { answer: "keep", label: "Keep Editing" },
    ],
    confirm: "discard",
    cancel: "keep",
  };
}

/** A save's question (OVERWRITE_QUESTION or READ_ONLY_QUESTION) about `name`. */
export function saveQuestion(question: string, name: string): Question<"yes" | "no"> {
  if (question === READ_ONLY_QUESTION) {
    return {
      title: `${name} is read-only`,
      text: READ_ONLY_QUESTION,
      choices: [
        { answer: "yes", label: "Save Anyway", tone: "primary" },
        { answer: "no", label: "Cancel" },
      ],
      confirm: "yes",
      cancel: "no",
    };
  }
  return {
    title: question === OVERWRITE_QUESTION ? OVERWRITE_QUESTION : question,
    text: `Another program changed ${name} since it was opened here. Saving replaces its changes with yours.`,
    choices: [
      { answer: "yes", label: "Overwrite", tone: "danger" },
      { answer: "no", label: "Cancel" },
    ],
    confirm: "yes",
    cancel: "no",
  };
}
