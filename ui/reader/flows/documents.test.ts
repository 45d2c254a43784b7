// The document flows over a plain store, without a page: what they ask the
// source and what the window's state becomes.
import { describe, expect, it } from "vitest";
import { FakeSource } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import { createDocumentFlows } from "./documents";

/** `answers` answer the questions in turn; past them, each question is cancelled. */
function setup(answers: string[] = []) {
  const t = flowStore(new FakeSource(), { answers });
  return { ...t, flows: createDocumentFlows(t.deps) };
}

/** The texts the source was asked to save, in order. */
const saves = (fs: FakeSource) => fs.calls.filter((c) => c[0] === "saveDoc").map((c) => c[2]);

describe("document flows", () => {
  it("open, edit and save: the source is asked in order and the state follows", async () => {
    const t = setup();
    const doc = t.fs.add("/d/a.md", "# A\n");
    void t.flows.openDoc(doc);
    await t.settle();
    expect(t.state()).toMatchObject({ doc, text: "# A\n", view: "rendered" });
    t.flows.edit();
    t.flows.input("# B\n");
    await t.flows.save();
    expect(t.fs.calls.map((c) => c.slice(0, 3))).toEqual([
      ["readDoc", "/d/a.md"],
      ["saveDoc", "/d/a.md", "# B\n"],
    ]);
    expect(t.state()).toMatchObject({ text: "# B\n", buffer: null });
    expect(t.state().status).toEqual({ text: "Saved — /d/a.md", tone: "ok" });
  });

  /** A document with unsaved edits ("changed" over "a"), and a second one to open. */
  async function dirty(answers: string[]) {
    const t = setup(answers);
    const a = t.fs.add("/d/a.md", "a");
    void t.flows.openDoc(a);
    await t.settle();
    t.flows.edit();
    t.flows.input("changed");
    return { ...t, a, b: t.fs.add("/d/b.md", "b") };
  }

  it.each([
    ["save", ["readDoc /d/a.md", "saveDoc /d/a.md changed", "readDoc /d/b.md"], "/d/b.md"],
    ["discard", ["readDoc /d/a.md", "readDoc /d/b.md"], "/d/b.md"],
    ["cancel", ["readDoc /d/a.md"], "/d/a.md"],
  ])("opening over unsaved edits asks first; %s", async (answer, calls, shown) => {
    const t = await dirty([answer]);
    await t.flows.openDoc(t.b);
    expect(t.asked).toEqual(["Save changes to a.md?"]);
    expect(t.fs.calls.map((c) => c.join(" "))).toEqual(calls);
    expect(t.state().doc?.path).toBe(shown);
    expect(t.state().buffer).toBe(answer === "cancel" ? "changed" : null);
  });

  it("keeps the edits and the document when the save before opening fails", async () => {
    const t = await dirty(["save"]);
    t.fs.saves.push(new Error("No space left on device (os error 28)"));
    await t.flows.openDoc(t.b);
    expect(t.state()).toMatchObject({ buffer: "changed", doc: { path: "/d/a.md" } });
    expect(t.state().status.text).toBe("Save failed — No space left on device (os error 28)");
  });

  it.each([
    ["save", [true], ["changed"], null],
    ["discard", [true], [], null],
    ["cancel", [], [], "changed"],
  ])("a close request over unsaved edits asks; %s", async (answer, closed, saved, buffer) => {
    const t = await dirty([answer]);
    expect(t.flows.closeRequested()).toBe("asking");
    expect(t.flows.closeRequested()).toBe("asking"); // one question, however often asked
    await t.settle();
    await t.settle();
    expect(t.asked).toEqual(["Save changes to a.md?"]);
    expect(t.closed).toEqual(closed);
    expect(saves(t.fs)).toEqual(saved);
    if (buffer !== null) expect(t.state().buffer).toBe(buffer);
  });

  it("closes at once when nothing is unsaved", async () => {
    const t = setup();
    void t.flows.openDoc(t.fs.add("/d/a.md", "a"));
    await t.settle();
    t.flows.edit();
    expect(t.flows.closeRequested()).toBe("close");
    expect(t.asked).toEqual([]);
  });

  it.each([
    ["discard", null, "Edit cancelled — nothing written."],
    ["keep", "changed", "/d/a.md"],
  ])("Cancel over edits asks before dropping them; %s", async (answer, buffer, said) => {
    const t = await dirty([answer]);
    await t.flows.cancel();
    expect(t.asked).toEqual(["Discard your edits to a.md?"]);
    expect(t.state().buffer).toBe(buffer);
    expect(t.state().status.text).toBe(said);
  });

  it("Cancel without changes asks nothing", async () => {
    const t = setup();
    void t.flows.openDoc(t.fs.add("/d/a.md", "a"));
    await t.settle();
    t.flows.edit();
    await t.flows.cancel();
    expect(t.asked).toEqual([]);
    expect(t.state().buffer).toBeNull();
  });

  it.each([
    ["save", ["changed"], null],
    ["discard", [], null],
    ["cancel", [], "/d/a.md"],
  ])("Close file over unsaved edits asks; %s", async (answer, saved, open) => {
    const t = await dirty([answer]);
    await t.flows.closeFile();
    expect(t.asked).toEqual(["Save changes to a.md?"]);
    expect(saves(t.fs)).toEqual(saved);
    expect(t.state().doc?.path ?? null).toBe(open);
  });

  it("says the text is edited again when typing follows a save", async () => {
    const t = await dirty([]);
    await t.flows.save();
    t.flows.edit();
    expect(t.state().status.text).toBe("Saved — /d/a.md");
    t.flows.input("changed again");
    expect(t.state().status).toEqual({
      text: "Edited since the last save — /d/a.md",
      tone: "info",
    });
  });

  it("warns of a drop with nothing to open and opens the first document of one", async () => {
    const t = setup();
    t.flows.takeDrop({ docs: [] }, 1);
    expect(t.state().status.text).toBe("Nothing droppable — Ivrel reads .md and .txt files.");
    const doc = t.fs.add("/d/n.txt", "notes");
    t.flows.takeDrop({ docs: [doc] }, 1);
    await t.settle();
    expect(t.state()).toMatchObject({ doc, view: "raw" });
  });
});
