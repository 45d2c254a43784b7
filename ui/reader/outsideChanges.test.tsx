import { act, fireEvent, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { loadDoc, OVERWRITE_QUESTION, READ_ONLY_QUESTION, saveGuarded } from "./outsideChanges";
import { BrowserDocSource } from "../sources/browser";
import { MemFile } from "../sources/browserFakes";
import type { DocRef, SaveOutcome } from "../sources/types";
import { deferred, FakeSource, syncRenderer, VersionedFakeSource } from "../testing/fakeSource";
import {
  button,
  editorText,
  editorView,
  editTo,
  open,
  q,
  setup,
  settle,
  status,
} from "../testing/readerHarness";

const SAVE = "Save Ctrl+S";
const kept = (name: string) =>
  `${name} changed on disk — your edits are kept; Save will ask before overwriting.`;
const removed = (name: string) => `${name} was removed from disk — Save will write it again.`;

afterEach(() => {
  vi.restoreAllMocks();
  for (const w of watchers.splice(0)) w.disconnect();
});

/**
 * Answers each question the window's dialog asks with `answer` (its confirming
 * button, or Cancel) and records it: the overwrite question by its title, others by their text.
 */
function answering(answer: boolean) {
  const asked = vi.fn((_question: string) => answer);
  const seen = new Set<Element>();
  const watch = new MutationObserver(() => {
    const dialog = document.querySelector(".dialog");
    if (!dialog || seen.has(dialog)) return;
    seen.add(dialog);
    const title = dialog.querySelector(".dialog-title")?.textContent ?? "";
    const text = dialog.querySelector(".dialog-text")?.textContent ?? "";
    asked(title === OVERWRITE_QUESTION ? title : text);
    const yes = answer ? dialog.querySelector<HTMLButtonElement>("button[data-confirm]") : null;
    const no = [...dialog.querySelectorAll("button")].find((b) => b.textContent === "Cancel");
    (yes ?? no)?.click();
  });
  watch.observe(document.body, { childList: true, subtree: true });
  watchers.push(watch);
  return asked;
}
const watchers: MutationObserver[] = [];

const calls = (fs: FakeSource, name: string) => fs.calls.filter((c) => c[0] === name);

describe("loadDoc", () => {
  it("looks at the version before reading", async () => {
    const fs = new VersionedFakeSource();
    const doc = fs.add("/d/a.md", "text");
    expect(await loadDoc(fs, doc)).toEqual({ text: "text", version: "v1" });
    expect(fs.calls).toEqual([
      ["docVersion", "/d/a.md"],
      ["readDoc", "/d/a.md"],
    ]);
  });

  it("gives no version where the source has none, and fails as the read fails", async () => {
    const fs = new FakeSource();
    expect(await loadDoc(fs, fs.add("/d/a.md", "text"))).toEqual({ text: "text", version: null });
    await expect(
      loadDoc(fs, fs.add("/d/b.md", { fail: "Is a directory (os error 21)" })),
    ).rejects.toBe("Is a directory (os error 21)");
  });
});

describe("saveGuarded", () => {
  /** A document last read at v1 whose file is now at `now` (null: gone). */
  function at(now: string | null) {
    const fs = new VersionedFakeSource();
    fs.echo = "none";
    const doc = fs.add("/d/a.md", "old");
    fs.versions.set(doc.ref as string, now);
    return { fs, doc };
  }
  const ask = (answer: boolean) => {
    const asked: string[] = [];
    return { asked, confirm: (q: string) => (asked.push(q), answer) };
  };

  it.each([
    ["the version it was read at", "v1", "v1"],
    ["a file that is gone (written again)", null, "v1"],
  ])("saves over %s with expect and without asking", async (_, now, expect_) => {
    const { fs, doc } = at(now);
    const { asked, confirm } = ask(false);
    const done = await saveGuarded(fs, doc, "new", "v1", confirm);
    expect(done).toEqual({
      type: "done",
      outcome: { mode: "saved", path: "/d/a.md", version: "v2" },
      version: "v2",
    });
    expect(calls(fs, "saveDoc")).toEqual([["saveDoc", "/d/a.md", "new", expect_]]);
    expect(asked).toEqual([]);
  });

  it("asks before overwriting another version, and writes nothing when told not to", async () => {
    const { fs, doc } = at("v7");
    const { asked, confirm } = ask(false);
    expect(await saveGuarded(fs, doc, "new", "v1", confirm)).toEqual({ type: "declined" });
    expect(asked).toEqual([OVERWRITE_QUESTION]);
    expect(calls(fs, "saveDoc")).toEqual([]);
    expect(fs.disk(doc)).toBe("old");
  });

  it("overwrites another version when told to, without expect, and learns the new version", async () => {
    const { fs, doc } = at("v7");
    const { asked, confirm } = ask(true);
    const done = await saveGuarded(fs, doc, "new", "v1", confirm);
    expect(asked).toEqual([OVERWRITE_QUESTION]);
    expect(calls(fs, "saveDoc")).toEqual([["saveDoc", "/d/a.md", "new", undefined]]);
    expect(done).toEqual({
      type: "done",
      outcome: { mode: "saved", path: "/d/a.md" },
      version: "v2",
    });
    expect(fs.disk(doc)).toBe("new");
  });

  it.each([
    [false, { type: "declined" }, "old", [["saveDoc", "/d/a.md", "new", "v1"]]],
    [
      true,
      { type: "done", outcome: { mode: "saved", path: "/d/a.md" }, version: "v3" },
      "new",
      [
        ["saveDoc", "/d/a.md", "new", "v1"],
        ["saveDoc", "/d/a.md", "new", undefined],
      ],
    ],
  ])(
    "asks when the source refuses a change made after the look (answer %s)",
    async (answer, result, disk, saves) => {
      const { fs, doc } = at("v1");
      // The look still sees v1; another program writes before the save lands.
      const look = fs.docVersion;
      fs.docVersion = async (d: DocRef) => {
        const v = await look(d);
        fs.writeOutside(doc, "theirs", true);
        fs.files.set(doc.ref as string, "old");
        fs.docVersion = look;
        return v;
      };
      const { asked, confirm } = ask(answer);
      expect(await saveGuarded(fs, doc, "new", "v1", confirm)).toEqual(result);
      expect(asked).toEqual([OVERWRITE_QUESTION]);
      expect(calls(fs, "saveDoc")).toEqual(saves);
      expect(fs.disk(doc)).toBe(disk);
    },
  );

  it.each([
    [false, { type: "declined" }, "old", [["saveDoc", "/d/a.md", "new", "v1"]]],
    [
      true,
      { type: "done", outcome: { mode: "saved", path: "/d/a.md", version: "v2" }, version: "v2" },
      "new",
      [
        ["saveDoc", "/d/a.md", "new", "v1"],
        ["saveDoc", "/d/a.md", "new", "v1", true],
      ],
    ],
  ])(
    "asks before writing a read-only document (answer %s), keeping expect",
    async (answer, result, disk, saves) => {
      const { fs, doc } = at("v1");
      fs.readOnly.add(doc.ref as string);
      const { asked, confirm } = ask(answer);
      expect(await saveGuarded(fs, doc, "new", "v1", confirm)).toEqual(result);
      expect(asked).toEqual([READ_ONLY_QUESTION]);
      expect(calls(fs, "saveDoc")).toEqual(saves);
      expect(fs.disk(doc)).toBe(disk);
    },
  );

  it.each([
    [
      "changed before the look",
      false,
      [OVERWRITE_QUESTION, READ_ONLY_QUESTION],
      [
        ["saveDoc", "/d/a.md", "new", undefined],
        ["saveDoc", "/d/a.md", "new", undefined, true],
      ],
    ],
    [
      "changed after the look",
      true,
      [READ_ONLY_QUESTION, OVERWRITE_QUESTION],
      [
        ["saveDoc", "/d/a.md", "new", "v1"],
        ["saveDoc", "/d/a.md", "new", "v1", true],
        ["saveDoc", "/d/a.md", "new", undefined, true],
      ],
    ],
  ])(
    "asks each question once for a read-only document %s",
    async (_, afterLook, questions, saves) => {
      const { fs, doc } = at("v1");
      fs.readOnly.add(doc.ref as string);
      if (afterLook) {
        const look = fs.docVersion;
        fs.docVersion = async (d: DocRef) => {
          const v = await look(d);
          fs.writeOutside(doc, "theirs", true);
          fs.docVersion = look;
          return v;
        };
      } else {
        fs.writeOutside(doc, "theirs", true);
      }
      const { asked, confirm } = ask(true);
      const done = await saveGuarded(fs, doc, "new", "v1", confirm);
      expect(done.type).toBe("done");
      expect(asked).toEqual(questions);
      expect(calls(fs, "saveDoc")).toEqual(saves);
      expect(fs.disk(doc)).toBe("new");
    },
  );

  it("passes other failures on without asking", async () => {
    const { fs, doc } = at("v1");
    fs.saves.push(new Error("No space left on device (os error 28)"));
    const { asked, confirm } = ask(true);
    await expect(saveGuarded(fs, doc, "new", "v1", confirm)).rejects.toThrow("No space left");
    expect(asked).toEqual([]);
  });

  it("saves without expect or looks when the version is unknown", async () => {
    const fs = new FakeSource();
    const doc = fs.add("/d/a.md", "old");
    const { asked, confirm } = ask(false);
    expect(await saveGuarded(fs, doc, "new", null, confirm)).toEqual({
      type: "done",
      outcome: { mode: "saved", path: "/d/a.md" },
      version: null,
    });
    expect(fs.calls).toEqual([["saveDoc", "/d/a.md", "new"]]);
    expect(asked).toEqual([]);
  });

  it("keeps the version it had when the save became a download", async () => {
    const { fs, doc } = at("v1");
    fs.saves.push({ mode: "downloaded", name: "a.md" });
    const done = await saveGuarded(fs, doc, "new", "v1", ask(false).confirm);
    expect(done).toEqual({
      type: "done",
      outcome: { mode: "downloaded", name: "a.md" },
      version: "v1",
    });
  });
});

/** A window on a versioned source with `path` open. */
async function watching(path = "/d/a.md", text = "# One\n") {
  const fs = new VersionedFakeSource();
  setup(fs);
  const doc = fs.add(path, text);
  await open(fs, doc);
  await settle();
  return { fs, doc };
}

const raw = () => q("pre.raw")?.textContent;
const editor = () => editorText();

describe("watching the open document", () => {
  it("watches the document that opens and stops with Close file", async () => {
    const { fs } = await watching();
    // One look before the read; the watch answers the version it starts at.
    expect(calls(fs, "docVersion")).toHaveLength(1);
    expect(fs.calls.findIndex((c) => c[0] === "docVersion")).toBeLessThan(
      fs.calls.findIndex((c) => c[0] === "readDoc"),
    );
    await open(fs, fs.add("/d/b.txt", "bee"));
    fireEvent.click(button("Close file"));
    await settle();
    expect(fs.watches).toEqual([null, "/d/a.md", "/d/b.txt", null]);
  });

  it("reads a clean document again at once, with the message", async () => {
    const { fs, doc } = await watching();
    fireEvent.click(button("Raw"));
    act(() => void fs.writeOutside(doc, "# Two\n"));
    await waitFor(() => expect(status()).toEqual(["Reloaded — /d/a.md changed on disk.", "info"]));
    expect(raw()).toBe("# Two\n");
    fireEvent.click(button("Rendered"));
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("Two"));
  });

  it("reads the document again once when the watch reports the change twice", async () => {
    const { fs, doc } = await watching("/d/a.txt", "one");
    const reading = deferred<string>();
    act(() => {
      const version = fs.writeOutside(doc, "two");
      fs.files.set(doc.ref as string, reading);
      fs.tell(doc, { kind: "changed", version });
    });
    await settle();
    reading.resolve("two");
    await waitFor(() => expect(status()).toEqual(["Reloaded — /d/a.txt changed on disk.", "info"]));
    await settle();
    expect(calls(fs, "readDoc")).toHaveLength(2);
    expect(raw()).toBe("two");
  });

  it("keeps the old rendering on show, in the same article, until the new one is in", async () => {
    const fs = new VersionedFakeSource();
    const gate = deferred<void>();
    const base = syncRenderer();
    setup(fs, {
      render: async (text) => {
        if (text === "# Two\n") await gate.promise;
        return base.render(text);
      },
    });
    const doc = fs.add("/d/a.md", "# One\n");
    await open(fs, doc);
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("One"));
    const article = q("article.doc");
    act(() => void fs.writeOutside(doc, "# Two\n"));
    await waitFor(() => expect(status()[0]).toBe("Reloaded — /d/a.md changed on disk."));
    expect(q("article.doc h1")?.textContent).toBe("One");
    gate.resolve();
    await waitFor(() => expect(q("article.doc h1")?.textContent).toBe("Two"));
    expect(q("article.doc")).toBe(article);
  });

  it("updates a clean edit in place and goes on editing", async () => {
    const { fs, doc } = await watching("/d/a.txt", "one");
    fireEvent.click(button("Edit"));
    act(() => void fs.writeOutside(doc, "two"));
    await waitFor(() => expect(status()[0]).toBe("Reloaded — /d/a.txt changed on disk."));
    await editorView();
    await waitFor(() => expect(editor()).toBe("two"));
    expect(button(SAVE).disabled).toBe(true);
  });

  it("keeps unsaved edits with a warning, and reads the file again after Cancel", async () => {
    const asked = answering(true);
    const { fs, doc } = await watching("/d/a.txt", "one");
    await editTo("mine");
    act(() => void fs.writeOutside(doc, "theirs"));
    await waitFor(() => expect(status()).toEqual([kept("a.txt"), "warn"]));
    expect(editor()).toBe("mine");
    await settle();
    expect(calls(fs, "readDoc")).toHaveLength(1);
    fireEvent.click(button("Cancel"));
    await waitFor(() => expect(status()).toEqual(["Reloaded — /d/a.txt changed on disk.", "info"]));
    expect(asked).toHaveBeenCalledWith("The document goes back to its last saved text.");
    expect(raw()).toBe("theirs");
  });

  it("keeps everything when the file is removed, and Save writes it again without asking", async () => {
    const asked = answering(false);
    const { fs, doc } = await watching("/d/a.txt", "one");
    await editTo("mine");
    act(() => fs.removeOutside(doc));
    await waitFor(() => expect(status()).toEqual([removed("a.txt"), "warn"]));
    expect(editor()).toBe("mine");
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(status()).toEqual(["Saved — /d/a.txt", "ok"]));
    expect(fs.disk(doc)).toBe("mine");
    expect(asked).not.toHaveBeenCalled();
  });

  it("keeps a clean document on show when its file is removed", async () => {
    const { fs, doc } = await watching("/d/a.txt", "one");
    act(() => fs.removeOutside(doc));
    await waitFor(() => expect(status()).toEqual([removed("a.txt"), "warn"]));
    await settle();
    expect(raw()).toBe("one");
    expect(calls(fs, "readDoc")).toHaveLength(1);
    // Written back later by another program: shown again.
    act(() => void fs.writeOutside(doc, "back"));
    await waitFor(() => expect(raw()).toBe("back"));
  });

  it.each(["before", "after"] as const)(
    "says nothing of its own save, echoed %s the answer",
    async (echo) => {
      const asked = answering(false);
      const { fs, doc } = await watching("/d/a.txt", "one");
      fs.echo = echo;
      await editTo("two");
      fireEvent.click(button(SAVE));
      await waitFor(() => expect(status()).toEqual(["Saved — /d/a.txt", "ok"]));
      await settle();
      await settle();
      expect(status()).toEqual(["Saved — /d/a.txt", "ok"]);
      expect(calls(fs, "readDoc")).toHaveLength(1);
      expect(calls(fs, "saveDoc")).toEqual([["saveDoc", "/d/a.txt", "two", "v1"]]);
      expect(fs.disk(doc)).toBe("two");
      // The next save starts from the version this one wrote.
      fireEvent.click(button("Edit"));
      await editTo("three");
      fireEvent.click(button(SAVE));
      await waitFor(() => expect(fs.disk(doc)).toBe("three"));
      expect(asked).not.toHaveBeenCalled();
    },
  );

  it("holds a change made during a save, then reads the file again", async () => {
    const { fs, doc } = await watching("/d/a.txt", "one");
    fs.echo = "none";
    await editTo("two");
    const pending = deferred<SaveOutcome>();
    fs.saves.push(pending);
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(calls(fs, "saveDoc")).toHaveLength(1));
    // Another program writes after the save landed, before its answer.
    act(() => void fs.writeOutside(doc, "theirs"));
    await settle();
    expect(status()).toEqual(["/d/a.txt", "info"]);
    expect(editor()).toBe("two");
    pending.resolve({ mode: "saved", path: "/d/a.txt", version: "written-by-the-save" });
    await waitFor(() => expect(status()).toEqual(["Reloaded — /d/a.txt changed on disk.", "info"]));
    expect(raw()).toBe("theirs");
  });

  it.each([
    [
      "rewritten: read again",
      (fs: VersionedFakeSource, doc: DocRef) => void fs.writeOutside(doc, "two", true),
      ["Reloaded — /d/a.txt changed on disk.", "info"],
      "two",
    ],
    [
      "removed: warn and keep the text",
      (fs: VersionedFakeSource, doc: DocRef) => void fs.versions.set(doc.ref as string, null),
      [removed("a.txt"), "warn"],
      "one",
    ],
  ])(
    "catches a document %s between the read and the start of the watch",
    async (_, meanwhile, message, shown) => {
      const fs = new VersionedFakeSource();
      setup(fs);
      const doc = fs.add("/d/a.txt", "one");
      const read = fs.readDoc.bind(fs);
      fs.readDoc = async (d: DocRef) => {
        const text = await read(d);
        meanwhile(fs, doc);
        return text;
      };
      fs.picks.push(doc);
      fireEvent.click(button("Open file…"));
      await waitFor(() => expect(status()).toEqual(message));
      expect(raw()).toBe(shown);
    },
  );

  it("ignores changes to a document that is no longer open", async () => {
    const { fs, doc } = await watching("/d/a.txt", "one");
    const stale = fs.watchDoc;
    let told: ((c: { kind: "changed"; version: string }) => void) | null = null;
    fs.watchDoc = (d, onChange) => {
      told ??= onChange;
      return stale(d, onChange);
    };
    await open(fs, fs.add("/d/b.txt", "bee"));
    act(() => told?.({ kind: "changed", version: "v99" }));
    await settle();
    expect(status()).toEqual(["/d/b.txt", "info"]);
    expect(fs.disk(doc)).toBe("one");
  });
});

describe("past the system's limit on watches", () => {
  const folderLimit = (root: string) =>
    `Changes to ${root} are not followed — the system's limit on watched folders is reached.`;
  const docLimit = (name: string) =>
    `Changes to ${name} are not followed — the system's limit on watched files is reached.`;

  it("says so for the open folder and the open document", async () => {
    const fs = new VersionedFakeSource();
    setup(fs);
    const doc = fs.add("/d/notes/a.md", "# One\n");
    fs.folders.push({ root: "notes", path: "/d/notes", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(fs.unfollowed.has("notes")).toBe(true));
    expect(status()).toEqual(["Folder: notes", "info"]);
    act(() => fs.unfollowed.get("notes")!());
    expect(status()).toEqual([folderLimit("notes"), "warn"]);
    await open(fs, doc);
    await waitFor(() => expect(fs.unfollowed.has("/d/notes/a.md")).toBe(true));
    act(() => fs.unfollowed.get("/d/notes/a.md")!());
    expect(status()).toEqual([docLimit("a.md"), "warn"]);
  });

  it("says nothing for a document or folder no longer open", async () => {
    const { fs } = await watching("/d/a.txt", "one");
    await open(fs, fs.add("/d/b.txt", "bee"));
    await settle();
    fs.folders.push({ root: "old", path: "/d/old", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(status()).toEqual(["Folder: old", "info"]));
    fs.folders.push({ root: "new", path: "/d/new", tree: [] });
    fireEvent.click(button("Open folder…"));
    await waitFor(() => expect(fs.unfollowed.has("new")).toBe(true));
    expect(status()).toEqual(["Folder: new", "info"]);
    act(() => fs.unfollowed.get("/d/a.txt")!());
    act(() => fs.unfollowed.get("old")!());
    expect(status()).toEqual(["Folder: new", "info"]);
  });
});

describe("saving over an outside change", () => {
  it.each([
    [true, "mine", ["Saved — /d/a.txt", "ok"], null],
    [false, "theirs", [kept("a.txt"), "warn"], "mine"],
  ])("asks first; answered %s the disk holds %j", async (answer, disk, message, stillEditing) => {
    const asked = answering(answer);
    const { fs, doc } = await watching("/d/a.txt", "one");
    await editTo("mine");
    act(() => void fs.writeOutside(doc, "theirs"));
    await waitFor(() => expect(status()[0]).toBe(kept("a.txt")));
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(asked).toHaveBeenCalledWith(OVERWRITE_QUESTION));
    await settle();
    await settle();
    expect(fs.disk(doc)).toBe(disk);
    expect(status()).toEqual(message);
    expect(editor() ?? null).toBe(stillEditing);
    expect(asked).toHaveBeenCalledTimes(1);
  });

  it("asks under a source without a watch when the file changed since the read", async () => {
    // As in a browser: versions from lastModified, no change events.
    const fs = new VersionedFakeSource();
    delete (fs as { watchDoc?: unknown }).watchDoc;
    const asked = answering(false);
    setup(fs);
    const doc = fs.add("/d/a.txt", "one");
    await open(fs, doc);
    await editTo("mine");
    fs.writeOutside(doc, "theirs", true);
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(asked).toHaveBeenCalledWith(OVERWRITE_QUESTION));
    await settle();
    expect(fs.disk(doc)).toBe("theirs");
    expect(editor()).toBe("mine");
  });
});

describe("saving a read-only document", () => {
  it.each([
    [true, "mine", ["Saved — /d/a.txt", "ok"], null],
    [false, "one", ["/d/a.txt", "info"], "mine"],
  ])("asks first; answered %s the disk holds %j", async (answer, disk, message, stillEditing) => {
    const asked = answering(answer);
    const { fs, doc } = await watching("/d/a.txt", "one");
    fs.readOnly.add(doc.ref as string);
    await editTo("mine");
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(asked).toHaveBeenCalledWith(READ_ONLY_QUESTION));
    await settle();
    await settle();
    expect(fs.disk(doc)).toBe(disk);
    expect(status()).toEqual(message);
    expect(editor() ?? null).toBe(stillEditing);
    expect(asked).toHaveBeenCalledTimes(1);
  });
});

describe("the browser source", () => {
  /** A window on the browser source with a picked handle open in the editor. */
  async function pickedAndEdited() {
    const handle = MemFile.text("a.txt", "ours", 1_000);
    const fs = new BrowserDocSource({ showOpenFilePicker: async () => [handle] });
    setup(fs);
    fireEvent.click(button("Open file…"));
    await waitFor(() => expect(status()).toEqual(["a.txt", "info"]));
    await editTo("ours, edited");
    return { handle, fs };
  }

  it("saves again and again without asking while nobody else writes", async () => {
    const asked = answering(false);
    const { handle } = await pickedAndEdited();
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(status()).toEqual(["Saved — a.txt", "ok"]));
    fireEvent.click(button("Edit"));
    await editTo("ours, again");
    fireEvent.click(button(SAVE));
    await waitFor(() => expect(handle.writes).toEqual(["ours, edited", "ours, again"]));
    expect(asked).not.toHaveBeenCalled();
  });

  it.each([
    [false, [], "ours, edited"],
    [true, ["ours, edited"], null],
  ])(
    "asks when the file's lastModified moved since the read; answered %s",
    async (answer, writes, editing) => {
      const asked = answering(answer);
      const { handle } = await pickedAndEdited();
      handle.bytes = new TextEncoder().encode("theirs");
      handle.lastModified = 2_000;
      fireEvent.click(button(SAVE));
      await waitFor(() => expect(asked).toHaveBeenCalledWith(OVERWRITE_QUESTION));
      await settle();
      expect(handle.writes).toEqual(writes);
      expect(editor() ?? null).toBe(editing);
    },
  );
});
