import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ACCEPT,
  BrowserDocSource,
  downloadBlob,
  exportFileName,
  PICKER_TYPES,
  scanDirectoryHandle,
  type BrowserRef,
  type OpenFilePickerOptions,
  type PickerHost,
} from "./browser";
import { NOT_VALID_UTF8 } from "./wireMessages";
import {
  domError,
  dropEvent,
  fileItem,
  MemDir,
  MemFile,
  NO_HANDLE_UNDEFINED,
  stringItem,
  textFile,
  type FakeItem,
} from "./browserFakes";
import { MAX_TREE_DEPTH, type DocRef, type DropResult, type ScanCut, type TreeNode } from "./types";

/** A tree as nested [name, path] pairs, refs left out. */
function shape(list: readonly TreeNode[]): unknown[] {
  return list.map((n) => (n.kind === "dir" ? [n.path, shape(n.children)] : n.path));
}

function refOf(doc: DocRef): BrowserRef {
  return doc.ref as BrowserRef;
}

/** The downloads `downloadBlob` started: each link's name, URL and the blob behind it. */
function captureDownloads() {
  const blobs = new Map<string, Blob>();
  const started: { name: string; url: string; blob: Blob | undefined }[] = [];
  let next = 0;
  URL.createObjectURL = vi.fn((blob: Blob) => {
    const url = `blob:test/${++next}`;
    blobs.set(url, blob);
    return url;
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    started.push({ name: this.download, url: this.href, blob: blobs.get(this.href) });
  });
  return started;
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("exportFileName", () => {
  it.each([
    ["notes.md", "notes.html"],
    ["archive.tar.md", "archive.tar.html"],
    ["README", "README.html"],
    ["plan.txt", "plan.html"],
  ])("%s gives %s", (name, expected) => {
    expect(exportFileName(name)).toBe(expected);
  });
});

describe("downloadBlob", () => {
  it("downloads the content under the name and revokes the URL 5000 ms later", async () => {
    vi.useFakeTimers();
    const started = captureDownloads();
    expect(downloadBlob("notes.md", "# Hi\n", "text/plain")).toEqual({
      mode: "downloaded",
      name: "notes.md",
    });
    expect(started).toHaveLength(1);
    const [download] = started;
    expect(download?.name).toBe("notes.md");
    expect(download?.blob?.type).toBe("text/plain");
    expect(await download?.blob?.text()).toBe("# Hi\n");

    vi.advanceTimersByTime(4999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledExactlyOnceWith(download?.url);
  });

  it("keeps each download's URL for its own 5000 ms", () => {
    vi.useFakeTimers();
    const started = captureDownloads();
    downloadBlob("a.md", "a", "text/plain");
    vi.advanceTimersByTime(3000);
    downloadBlob("b.md", "b", "text/plain");
    vi.advanceTimersByTime(2000);
    expect(vi.mocked(URL.revokeObjectURL).mock.calls).toEqual([[started[0]?.url]]);
    vi.advanceTimersByTime(3000);
    expect(vi.mocked(URL.revokeObjectURL).mock.calls).toEqual([
      [started[0]?.url],
      [started[1]?.url],
    ]);
  });
});

describe("scanDirectoryHandle", () => {
  const folder = () =>
    new MemDir("notes", [
      MemFile.text("zeta.md", "z"),
      new MemDir(".git", [MemFile.text("HEAD", "ref"), MemFile.text("config.md", "")]),
      MemFile.text(".hidden.md", "h"),
      new MemDir("images", [new MemFile("a.png"), new MemDir("raw", [new MemFile("b.jpg")])]),
      new MemDir("docs", [
        MemFile.text("guide.md", "g"),
        new MemFile("shot.png"),
        new MemDir("deep", [MemFile.text("x.txt", "x")]),
      ]),
      MemFile.text("LICENSE", "l"),
      new MemFile("logo.svg"),
      MemFile.text("Alpha.markdown", "a"),
    ]);

  it("lists text documents in listing order, with relative paths and handle refs", async () => {
    const tree = await scanDirectoryHandle(folder(), "");
    expect(shape(tree)).toEqual([
      "zeta.md",
      ["docs", ["docs/guide.md", ["docs/deep", ["docs/deep/x.txt"]]]],
      "LICENSE",
      "Alpha.markdown",
    ]);
    const guide = (tree[1] as Extract<TreeNode, { kind: "dir" }>).children[0];
    expect(guide).toMatchObject({ kind: "file", name: "guide.md", path: "docs/guide.md" });
    const ref = (guide as Extract<TreeNode, { kind: "file" }>).ref as BrowserRef;
    expect(ref.kind).toBe("handle");
    expect(ref.kind === "handle" && ref.handle.name).toBe("guide.md");
  });

  it("lists folders down to the depth limit and says when it left deeper ones out", async () => {
    const chain = (levels: number): MemDir => {
      let dir = new MemDir("d", [MemFile.text("x.md", "x")]);
      for (let i = 0; i < levels; i++) dir = new MemDir("d", [MemFile.text("x.md", "x"), dir]);
      return dir;
    };
    const depthOf = (list: readonly TreeNode[]): number => {
      let depth = 0;
      for (let at = list; ; depth++) {
        const sub = at.find((n) => n.kind === "dir");
        if (!sub) return depth;
        at = sub.children;
      }
    };
    for (const [levels, depth, cut] of [
      [MAX_TREE_DEPTH, MAX_TREE_DEPTH, []],
      [MAX_TREE_DEPTH + 1, MAX_TREE_DEPTH, ["depth"]],
      [MAX_TREE_DEPTH + 50, MAX_TREE_DEPTH, ["depth"]],
    ] as const) {
      const found: ScanCut[] = [];
      const tree = await scanDirectoryHandle(chain(levels), "", MAX_TREE_DEPTH, found);
      expect([depthOf(tree), found]).toEqual([depth, cut]);
    }
  });

  it("puts the prefix in front of every path", async () => {
    const tree = await scanDirectoryHandle(new MemDir("d", [MemFile.text("a.md", "")]), "x/y");
    expect(shape(tree)).toEqual(["x/y/a.md"]);
  });

  it("fails as a whole when any directory cannot be listed", async () => {
    const root = folder();
    const deep = (root.children[4] as MemDir).children[2] as MemDir;
    deep.listFault = domError("NotReadableError", "gone");
    await expect(scanDirectoryHandle(root, "")).rejects.toThrow("gone");
  });

  it("opens a chosen folder sorted, named after the directory", async () => {
    const source = new BrowserDocSource({ showDirectoryPicker: async () => folder() });
    const result = await source.openFolder?.();
    expect(result?.root).toBe("notes");
    expect(shape(result?.tree ?? [])).toEqual([
      ["docs", [["docs/deep", ["docs/deep/x.txt"]], "docs/guide.md"]],
      "Alpha.markdown",
      "LICENSE",
      "zeta.md",
    ]);
  });

  it("opens no folder when the picker is dismissed or the scan fails", async () => {
    const dismissed = new BrowserDocSource({
      showDirectoryPicker: () => Promise.reject(domError("AbortError")),
    });
    expect(await dismissed.openFolder?.()).toBeNull();
    const broken = new MemDir("broken", [MemFile.text("a.md", "")]);
    broken.listFault = domError("NotAllowedError");
    const failing = new BrowserDocSource({ showDirectoryPicker: async () => broken });
    expect(await failing.openFolder?.()).toBeNull();
  });
});

describe("capabilities", () => {
  const pickFile = async () => [MemFile.text("a.md", "")];
  const pickDir = async () => new MemDir("d");

  it.each<[string, PickerHost, boolean, boolean]>([
    ["both pickers", { showOpenFilePicker: pickFile, showDirectoryPicker: pickDir }, true, true],
    ["the file picker only", { showOpenFilePicker: pickFile }, true, false],
    ["the directory picker only", { showDirectoryPicker: pickDir }, false, true],
    ["no pickers", {}, false, false],
  ])("with %s", (_, host, writes, folders) => {
    const source = new BrowserDocSource(host);
    expect(source.platform).toBe("web");
    expect(source.canWriteInPlace).toBe(writes);
    expect("openFolder" in source).toBe(folders);
    expect("onNativeDrop" in source).toBe(false);
  });

  it("are detected once, when the source is made", () => {
    const host: PickerHost = {};
    const source = new BrowserDocSource(host);
    host.showOpenFilePicker = pickFile;
    host.showDirectoryPicker = pickDir;
    expect(source.canWriteInPlace).toBe(false);
    expect(source.openFolder).toBeUndefined();
  });
});

describe("openFile with the file picker", () => {
  it("asks for one Text / Markdown file and answers a handle ref", async () => {
    const handle = MemFile.text("plan.md", "# Plan");
    const calls: unknown[] = [];
    const host: PickerHost = {
      showOpenFilePicker(options?: OpenFilePickerOptions) {
        calls.push([this, options]);
        return Promise.resolve([handle]);
      },
    };
    const doc = await new BrowserDocSource(host).openFile();
    expect(doc).toEqual({ name: "plan.md", path: "plan.md", ref: { kind: "handle", handle } });
    // The picker runs with the window as its receiver, as the browser requires.
    expect(calls).toEqual([
      [host, { multiple: false, excludeAcceptAllOption: false, types: PICKER_TYPES }],
    ]);
    expect(PICKER_TYPES).toEqual([
      {
        description: "Text / Markdown",
        accept: {
          "text/plain": [".txt", ".text"],
          "text/markdown": [".md", ".markdown", ".mdown"],
        },
      },
    ]);
  });

  it.each([
    ["dismissed", () => Promise.reject(domError("AbortError", "The user aborted a request."))],
    ["refused", () => Promise.reject(domError("SecurityError"))],
    ["answering nothing", () => Promise.resolve([])],
  ])("answers null when the picker is %s", async (_, pick) => {
    expect(await new BrowserDocSource({ showOpenFilePicker: pick }).openFile()).toBeNull();
  });
});

describe("openFile with the input element", () => {
  let inputs: HTMLInputElement[];
  beforeEach(() => {
    inputs = [];
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (
      this: HTMLInputElement,
    ) {
      inputs.push(this);
    });
  });

  function choose(input: HTMLInputElement | undefined, files: File[]) {
    Object.defineProperty(input, "files", { value: files });
    input?.dispatchEvent(new Event("change"));
  }

  it("opens the first chosen file as a file ref", async () => {
    const opening = new BrowserDocSource({}).openFile();
    expect(inputs).toHaveLength(1);
    const [input] = inputs;
    expect(input?.type).toBe("file");
    expect(input?.accept).toBe(ACCEPT);
    expect(ACCEPT).toBe(".md,.markdown,.mdown,.txt,.text,text/plain,text/markdown");
    const first = textFile("a.txt", "a");
    choose(input, [first, textFile("b.md")]);
    expect(await opening).toEqual({
      name: "a.txt",
      path: "a.txt",
      ref: { kind: "file", file: first },
    });
  });

  it("answers null for an empty selection and for a cancel", async () => {
    const empty = new BrowserDocSource({}).openFile();
    choose(inputs[0], []);
    expect(await empty).toBeNull();
    const cancelled = new BrowserDocSource({}).openFile();
    inputs[1]?.dispatchEvent(new Event("cancel"));
    expect(await cancelled).toBeNull();
  });
});

describe("readDoc", () => {
  const source = new BrowserDocSource({});

  it("reads a handle afresh every time", async () => {
    const handle = MemFile.text("a.md", "one");
    const doc: DocRef = { name: "a.md", path: "a.md", ref: { kind: "handle", handle } };
    expect(await source.readDoc(doc)).toBe("one");
    handle.bytes = new TextEncoder().encode("two ✓");
    expect(await source.readDoc(doc)).toBe("two ✓");
  });

  it("reads a file object, keeping a byte-order mark for the save", async () => {
    const file = new File([new Uint8Array([0xef, 0xbb, 0xbf, 0x68, 0x69])], "b.txt");
    expect(
      await source.readDoc({ name: "b.txt", path: "b.txt", ref: { kind: "file", file } }),
    ).toBe("\uFEFFhi");
  });

  it.each<[string, BrowserRef]>([
    ["invalid UTF-8", { kind: "file", file: new File([new Uint8Array([0x61, 0xff])], "c.txt") }],
    [
      "a truncated sequence",
      { kind: "handle", handle: new MemFile("d.md", new Uint8Array([0xe2, 0x82])) },
    ],
  ])("fails on %s with the UTF-8 message", async (_, ref) => {
    await expect(source.readDoc({ name: "x", path: "x", ref })).rejects.toThrow(NOT_VALID_UTF8);
  });

  it("fails with the browser's error when the handle's file is gone", async () => {
    const handle = MemFile.text("gone.md", "");
    handle.faults.read = domError(
      "NotFoundError",
      "A requested file or directory could not be found.",
    );
    await expect(
      source.readDoc({ name: "gone.md", path: "gone.md", ref: { kind: "handle", handle } }),
    ).rejects.toThrow("A requested file or directory could not be found.");
  });
});

describe("saveDoc", () => {
  const source = new BrowserDocSource({ showOpenFilePicker: async () => [] });
  const handleDocAt = (handle: MemFile, path = handle.name): DocRef => ({
    name: handle.name,
    path,
    ref: { kind: "handle", handle },
  });

  it("writes through the handle and answers the document's path", async () => {
    const started = captureDownloads();
    const handle = MemFile.text("guide.md", "old");
    const outcome = await source.saveDoc(handleDocAt(handle, "docs/guide.md"), "new ✓");
    expect(outcome).toEqual({ mode: "saved", path: "docs/guide.md" });
    expect(handle.writes).toEqual(["new ✓"]);
    expect(new TextDecoder().decode(handle.bytes)).toBe("new ✓");
    expect(started).toEqual([]);
  });

  it.each([
    ["permission is refused", { open: domError("NotAllowedError") }, 0],
    ["the write fails", { write: domError("QuotaExceededError") }, 1],
  ])("downloads under the document's name when %s", async (_, faults, aborted) => {
    const started = captureDownloads();
    const handle = MemFile.text("guide.md", "old");
    handle.faults = faults;
    const outcome = await source.saveDoc(handleDocAt(handle, "docs/guide.md"), "new");
    expect(outcome).toEqual({ mode: "downloaded", name: "guide.md" });
    expect(started.map((d) => d.name)).toEqual(["guide.md"]);
    expect(await started[0]?.blob?.text()).toBe("new");
    expect(started[0]?.blob?.type).toBe("text/plain");
    expect(new TextDecoder().decode(handle.bytes)).toBe("old");
    expect(handle.aborted).toBe(aborted);
  });

  it("downloads a file object, which cannot be written", async () => {
    const started = captureDownloads();
    const file = textFile("a.txt", "old");
    const outcome = await source.saveDoc(
      { name: "a.txt", path: "a.txt", ref: { kind: "file", file } },
      "new",
    );
    expect(outcome).toEqual({ mode: "downloaded", name: "a.txt" });
    expect(await started[0]?.blob?.text()).toBe("new");
  });

  it("exports as a download of the HTML named after the document", async () => {
    const started = captureDownloads();
    const handle = MemFile.text("notes.md", "# N");
    const outcome = await source.exportHtml(handleDocAt(handle), "<!doctype html>");
    expect(outcome).toEqual({ mode: "downloaded", name: "notes.html" });
    expect(started[0]?.name).toBe("notes.html");
    expect(started[0]?.blob?.type).toBe("text/html");
    expect(await started[0]?.blob?.text()).toBe("<!doctype html>");
    expect(handle.writes).toEqual([]);
  });
});

describe("docVersion", () => {
  const source = new BrowserDocSource({ showOpenFilePicker: async () => [] });

  it("changes when the handle's file is rewritten, by us or by others", async () => {
    const handle = MemFile.text("a.md", "abc", 1700);
    const doc: DocRef = { name: "a.md", path: "a.md", ref: { kind: "handle", handle } };
    const read = await source.docVersion(doc);
    expect(read).toBe("3:1700");
    expect(await source.docVersion(doc)).toBe(read);
    handle.lastModified = 1800;
    expect(await source.docVersion(doc)).toBe("3:1800");
    await source.saveDoc(doc, "abcd");
    expect(await source.docVersion(doc)).toBe("4:1801");
  });

  it("is null when the file is gone and fails on any other error", async () => {
    const handle = MemFile.text("a.md", "");
    const doc: DocRef = { name: "a.md", path: "a.md", ref: { kind: "handle", handle } };
    handle.faults.read = domError("NotFoundError");
    expect(await source.docVersion(doc)).toBeNull();
    handle.faults.read = domError("NotAllowedError", "denied");
    await expect(source.docVersion(doc)).rejects.toThrow("denied");
  });

  it("is the file object's own version for a file ref", async () => {
    const file = new File(["12345"], "a.txt", { lastModified: 42 });
    expect(
      await source.docVersion({ name: "a.txt", path: "a.txt", ref: { kind: "file", file } }),
    ).toBe("5:42");
  });
});

describe("handleDrop", () => {
  const source = new BrowserDocSource({});
  const drop = (items: FakeItem[] | null): Promise<DropResult> =>
    source.handleDrop(dropEvent(items));
  const summary = (result: DropResult) => ({
    docs: result.docs.map((d) => [d.name, d.path, refOf(d).kind]),
    folder: result.folder && { root: result.folder.root, tree: shape(result.folder.tree) },
  });

  it("gives a handle ref for a Markdown file where the browser offers handles", async () => {
    const handle = MemFile.text("notes.md", "# N");
    const result = await drop([fileItem(textFile("notes.md"), handle)]);
    expect(result).toEqual({
      docs: [{ name: "notes.md", path: "notes.md", ref: { kind: "handle", handle } }],
    });
    expect("folder" in result).toBe(false);
  });

  it("gives file refs where there is no handle request or no handle", async () => {
    const a = textFile("a.txt");
    const b = textFile("b.md");
    const c = textFile("c.text");
    const result = await drop([fileItem(a), fileItem(b, null), fileItem(c, NO_HANDLE_UNDEFINED)]);
    expect(result.docs).toEqual([
      { name: "a.txt", path: "a.txt", ref: { kind: "file", file: a } },
      { name: "b.md", path: "b.md", ref: { kind: "file", file: b } },
      { name: "c.text", path: "c.text", ref: { kind: "file", file: c } },
    ]);
  });

  it("keeps the second of two folders and the documents in item order", async () => {
    const first = new MemDir("first", [MemFile.text("one.md", "")]);
    const second = new MemDir("second", [
      MemFile.text("z.md", ""),
      new MemDir("sub", [MemFile.text("y.txt", "")]),
    ]);
    const result = await drop([
      fileItem(textFile("b.md"), MemFile.text("b.md", "")),
      fileItem(null, first),
      stringItem(),
      fileItem(textFile("a.txt")),
      fileItem(null, second),
    ]);
    expect(summary(result)).toEqual({
      docs: [
        ["b.md", "b.md", "handle"],
        ["a.txt", "a.txt", "file"],
      ],
      folder: { root: "second", tree: [["sub", ["sub/y.txt"]], "z.md"] },
    });
  });

  it("gives an empty tree for a folder without documents", async () => {
    const result = await drop([fileItem(null, new MemDir("pics", [new MemFile("a.png")]))]);
    expect(result).toEqual({ docs: [], folder: { root: "pics", tree: [] } });
  });

  it.each<[string, FakeItem[] | null]>([
    ["no transferred data", null],
    ["no items", []],
    ["text from another application", [stringItem()]],
    ["an image with a handle", [fileItem(new File([], "a.png"), new MemFile("a.png"))]],
    ["an image without handles", [fileItem(new File([], "a.png"))]],
    ["a file item without a file", [fileItem(null)]],
    ["a file item whose handle and file are missing", [fileItem(null, null)]],
  ])("finds nothing in %s", async (_, items) => {
    expect(await drop(items)).toEqual({ docs: [] });
  });

  it("fails when a handle request or a folder scan fails", async () => {
    await expect(
      drop([fileItem(textFile("a.md")), fileItem(null, domError("NotAllowedError", "no"))]),
    ).rejects.toThrow("no");
    const broken = new MemDir("broken");
    broken.listFault = domError("NotReadableError", "unreadable");
    await expect(drop([fileItem(null, broken)])).rejects.toThrow("unreadable");
  });

  it("takes every item's file and handle request before the event's dispatch ends", async () => {
    // After dispatch the browser's items answer nothing; a late read would lose them.
    let live = true;
    const late = (item: FakeItem): FakeItem => ({
      kind: item.kind,
      getAsFile: () => (live ? item.getAsFile() : null),
      getAsFileSystemHandle: () =>
        live ? (item.getAsFileSystemHandle?.() ?? Promise.resolve(null)) : Promise.resolve(null),
    });
    const slowHandle = new Promise<MemFile>((ok) =>
      setTimeout(() => ok(MemFile.text("a.md", "")), 5),
    );
    const items = [
      late({ kind: "file", getAsFile: () => null, getAsFileSystemHandle: () => slowHandle }),
      late(fileItem(textFile("b.md"), MemFile.text("b.md", ""))),
      late(fileItem(textFile("c.txt"), null)),
    ];
    const dropping = source.handleDrop(dropEvent(items));
    live = false;
    expect((await dropping).docs.map((d) => [d.name, refOf(d).kind])).toEqual([
      ["a.md", "handle"],
      ["b.md", "handle"],
      ["c.txt", "file"],
    ]);
  });
});
