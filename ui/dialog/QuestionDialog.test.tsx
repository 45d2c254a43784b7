import { act, fireEvent, render, screen } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { QuestionDialog } from "./QuestionDialog";
import { type Question, QuestionQueue } from "./questions";

const QUESTION: Question<"save" | "discard" | "cancel"> = {
  title: "Save changes to a.md?",
  text: "Closing the window loses the edits that are not saved.",
  choices: [
    { answer: "save", label: "Save", tone: "primary" },
    { answer: "discard", label: "Discard", tone: "danger" },
    { answer: "cancel", label: "Cancel" },
  ],
  confirm: "save",
  cancel: "cancel",
};

/** The dialog beside an editor that had the focus, with one question asked. */
async function asking() {
  const queue = new QuestionQueue();
  render(
    <div>
      <textarea aria-label="before" />
      <QuestionDialog queue={queue} />
    </div>,
  );
  const before = screen.getByRole("textbox", { name: "before" });
  before.focus();
  let answer: Promise<string> = Promise.resolve("none");
  act(() => {
    answer = queue.ask(QUESTION);
  });
  return { queue, before, answer: () => answer };
}

const key = (key: string, shiftKey = false) =>
  fireEvent.keyDown(document.activeElement!, { key, shiftKey });

describe("QuestionDialog", () => {
  it("is a labelled modal dialog with the confirming button focused and the rest inert", async () => {
    const { before } = await asking();
    const dialog = screen.getByRole("dialog", { name: "Save changes to a.md?" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-describedby")).toBe("question-text");
    expect(document.activeElement?.textContent).toBe("Save");
    expect(before.hasAttribute("inert")).toBe(true);
  });

  it.each([
    ["Escape", "cancel"],
    ["Enter", "save"],
  ])("%s answers %s, and the focus goes back", async (pressed, expected) => {
    const { before, answer } = await asking();
    act(() => void key(pressed));
    expect(await answer()).toBe(expected);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(before.hasAttribute("inert")).toBe(false);
    expect(document.activeElement).toBe(before);
  });

  it("keeps Tab inside, round the buttons both ways, and Enter takes the focused one", async () => {
    const { answer } = await asking();
    const focused = () => document.activeElement?.textContent;
    key("Tab");
    expect(focused()).toBe("Discard");
    key("Tab");
    key("Tab");
    expect(focused()).toBe("Save");
    key("Tab", true);
    expect(focused()).toBe("Cancel");
    key("Tab", true);
    act(() => void key("Enter"));
    expect(await answer()).toBe("discard");
  });

  it("keeps keys from the page behind it", async () => {
    await asking();
    let heard = 0;
    window.addEventListener("keydown", () => heard++);
    key("s");
    expect(heard).toBe(0);
  });

  it("shows questions one at a time, in the order asked", async () => {
    const { queue, answer } = await asking();
    let second: Promise<string> = Promise.resolve("none");
    act(() => {
      second = queue.ask({ ...QUESTION, title: "Second?" });
    });
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe("question-title");
    expect(screen.getByRole("heading").textContent).toBe("Save changes to a.md?");
    act(() => void fireEvent.click(screen.getByRole("button", { name: "Discard" })));
    expect(await answer()).toBe("discard");
    expect(screen.getByRole("heading").textContent).toBe("Second?");
    act(() => void fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    expect(await second).toBe("cancel");
  });
});
