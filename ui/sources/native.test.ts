import { describe, expect, it, vi } from "vitest";
import type { ShellEvent } from "../shell/events";
import * as events from "../shell/events";
import { basename, dropResultOf, NativeDocSource } from "./native";
import type { DiskChange, DropResult, FolderResult, HostBridge } from "./types";
import { CHANGED_ON_DISK, READ_ONLY } from "./wireMessages";

type Answer = unknown | ((args: Record<string, unknown> | undefined) => unknown);

/** A host bridge that answers each command from a table and records the calls. */
function fakeBridge(answers: Record<string, Answer>) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const callbacks = new Map<number, (m: unknown) => void>();
  let next = 1;
  const bridge: HostBridge = {
    invoke: (name, args) => {
      calls.push([name, args]);
      if (!(name in answers)) return Promise.reject(`Command ${name} not found`);
      const answer = answers[name];
      try {
        const value =
          typeof answer === "function" ? (answer as (a: unknown) => unknown)(args) : answer;
        return Promise.resolve(value);
      } catch (message) {
        return Promise.reject(message);
      }
    },
    transformCallback: (fn) => {
      callbacks.set(next, fn);
      return next++;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
    setCloseHandler: () => {},
  };
  const emit = (handler: number, message: ShellEvent<unknown>) => callbacks.get(handler)?.(message);
  return { bridge, calls, callbacks, emit };
}

const folder: FolderResult = {
  root: "notes",
  tree: [{ kind: "file", name: "a.md", path: "/n/a.md", ref: "/n/a.md" }],
};

describe("NativeDocSource", () => {
  it("names itself native and writes in place", () => {
    const source = new NativeDocSource(fakeBridge({}).bridge);
    expect([source.platform, source.canWriteInPlace]).toEqual(["native", true]);
  });

  it.each([
    [
      "/Users/me/notes/plan.md",
      { name: "plan.md", path: "/Users/me/notes/plan.md", ref: "/Users/me/notes/plan.md" },
    ],
    ["plan.md", { name: "plan.md", path: "plan.md", ref: "plan.md" }],
    ["/srv/dir/", { name: "", path: "/srv/dir/", ref: "/srv/dir/" }],
    // An exact form: shown with U+FFFD, handed back as it came.
    ["\0/d/caf%E9.md", { name: "caf\uFFFD.md", path: "/d/caf\uFFFD.md", ref: "\0/d/caf%E9.md" }],
    [null, null],
  ])("openFile turns the picked path %j into %j", async (picked, doc) => {
    const { bridge, calls } = fakeBridge({ pick_file: picked });
    expect(await new NativeDocSource(bridge).openFile()).toEqual(doc);
    expect(calls).toEqual([["pick_file", undefined]]);
  });

  it("openFolder passes the host's folder or null on unchanged", async () => {
    expect(
      await new NativeDocSource(fakeBridge({ pick_folder: folder }).bridge).openFolder(),
    ).toEqual(folder);
    expect(
      await new NativeDocSource(fakeBridge({ pick_folder: null }).bridge).openFolder(),
    ).toBeNull();
  });

  it("reads and saves by the ref, answering the document's path", async () => {
    const { bridge, calls } = fakeBridge({ read_doc: "# hi\r\n", save_doc: null });
    const source = new NativeDocSource(bridge);
    const doc = { name: "a.md", path: "/shown/a.md", ref: "/real/a.md" };
    expect(await source.readDoc(doc)).toBe("# hi\r\n");
    expect(await source.saveDoc(doc, "new")).toEqual({ mode: "saved", path: "/shown/a.md" });
    expect(calls).toEqual([
      ["read_doc", { path: "/real/a.md" }],
      ["save_doc", { path: "/real/a.md", content: "new" }],
    ]);
  });

  it("fails with the host's message string, unchanged", async () => {
    const source = new NativeDocSource(
      fakeBridge({
        read_doc: () => {
          throw "No such file or directory (os error 2)";
        },
        save_doc: () => {
          throw "Permission denied (os error 13)";
        },
        export_html: () => {
          throw "no parent directory";
        },
      }).bridge,
    );
    const doc = { name: "a.md", path: "/a.md", ref: "/a.md" };
    await expect(source.readDoc(doc)).rejects.toBe("No such file or directory (os error 2)");
    await expect(source.saveDoc(doc, "x")).rejects.toBe("Permission denied (os error 13)");
    await expect(source.exportHtml(doc, "<html>")).rejects.toBe("no parent directory");
  });

  it("exports to the chosen path, or reports a dismissed dialog as cancelled", async () => {
    const doc = { name: "a.md", path: "/n/a.md", ref: "/n/a.md" };
    const saved = fakeBridge({ export_html: "/out/a.html" });
    expect(await new NativeDocSource(saved.bridge).exportHtml(doc, "<p>x</p>")).toEqual({
      mode: "saved",
      path: "/out/a.html",
    });
    expect(saved.calls).toEqual([["export_html", { path: "/n/a.md", html: "<p>x</p>" }]]);
    const dismissed = fakeBridge({ export_html: null });
    expect(await new NativeDocSource(dismissed.bridge).exportHtml(doc, "")).toEqual({
      mode: "cancelled",
    });
  });

  it("finds nothing in a page drop event, whatever it carries", async () => {
    const { bridge, calls } = fakeBridge({});
    const event = new Event("drop") as DragEvent;
    expect(await new NativeDocSource(bridge).handleDrop(event)).toEqual({ docs: [] });
    expect(calls).toEqual([]);
  });
});

describe("native drops", () => {
  it("maps an ingest answer: refs are the paths, a null folder is left out", () => {
    const docs = [
      { name: "a.md", path: "/d/a.md" },
      { name: "b.txt", path: "/d/b.txt" },
    ];
    expect(dropResultOf({ docs, folder: null })).toEqual({
      docs: [
        { name: "a.md", path: "/d/a.md", ref: "/d/a.md" },
        { name: "b.txt", path: "/d/b.txt", ref: "/d/b.txt" },
      ],
    });
    expect(dropResultOf({ docs: [], folder })).toEqual({ docs: [], folder });
    expect("folder" in dropResultOf({ docs: [], folder: null })).toBe(false);
  });

  it("keeps the exact form the host gives a document whose path is not UTF-8 as its ref", () => {
    const docs = [
      { name: "caf\uFFFD.md", path: "/d/caf\uFFFD.md", ref: "\0/d/caf%E9.md" },
      { name: "a.md", path: "/d/a.md" },
    ];
    expect(dropResultOf({ docs, folder: null }).docs).toEqual([
      { name: "caf\uFFFD.md", path: "/d/caf\uFFFD.md", ref: "\0/d/caf%E9.md" },
      { name: "a.md", path: "/d/a.md", ref: "/d/a.md" },
    ]);
  });

  it("subscribes to file drops once and ingests each drop's paths in order", async () => {
    const host = fakeBridge({
      "shell:event.subscribe": 7,
      ingest_paths: (args: Record<string, unknown> | undefined) => ({
        docs: (args!["paths"] as string[])
          .filter((p) => p.endsWith(".md"))
          .map((p) => ({ name: basename(p), path: p })),
        folder: null,
      }),
    });
    const drops: DropResult[] = [];
    new NativeDocSource(host.bridge, async () => events).onNativeDrop((d) => drops.push(d));
    await vi.waitFor(() => expect(host.calls).toHaveLength(1));
    const [name, args] = host.calls[0]!;
    expect(name).toBe("shell:event.subscribe");
    expect(args).toMatchObject({ event: "file-drop", target: { kind: "Any" } });

    host.emit(args!["handler"] as number, {
      event: "file-drop",
      id: 7,
      payload: { paths: ["/x/b.md", "/x/pic.png", "/x/a.md"], position: { x: 3, y: 4 } },
    });
    await vi.waitFor(() => expect(drops).toHaveLength(1));
    expect(host.calls[1]).toEqual([
      "ingest_paths",
      { paths: ["/x/b.md", "/x/pic.png", "/x/a.md"] },
    ]);
    expect(drops[0]).toEqual({
      docs: [
        { name: "b.md", path: "/x/b.md", ref: "/x/b.md" },
        { name: "a.md", path: "/x/a.md", ref: "/x/a.md" },
      ],
    });
  });

  it("stays silent when ingesting or subscribing fails", async () => {
    const failing = fakeBridge({ "shell:event.subscribe": 1 });
    const drops: DropResult[] = [];
    new NativeDocSource(failing.bridge, async () => events).onNativeDrop((d) => drops.push(d));
    await vi.waitFor(() => expect(failing.calls).toHaveLength(1));
    const handler = failing.calls[0]![1]!["handler"] as number;
    failing.emit(handler, {
      event: "file-drop",
      id: 1,
      payload: { paths: ["/a.md"], position: { x: 0, y: 0 } },
    });
    await vi.waitFor(() => expect(failing.calls).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 10));
    expect(drops).toEqual([]);

    const refused = fakeBridge({});
    new NativeDocSource(refused.bridge, async () => events).onNativeDrop((d) => drops.push(d));
    await vi.waitFor(() => expect(refused.calls).toHaveLength(1));
    expect(refused.callbacks.size).toBe(0); // the page callback was released again
  });
});

describe("shell events", () => {
  it("unsubscribes with the subscription id and releases the callback", async () => {
    const host = fakeBridge({ "shell:event.subscribe": 42, "shell:event.unsubscribe": null });
    const stop = await events.listen(host.bridge, "file-drop", () => {});
    expect(host.callbacks.size).toBe(1);
    await stop();
    expect(host.calls[1]).toEqual(["shell:event.unsubscribe", { event: "file-drop", id: 42 }]);
    expect(host.callbacks.size).toBe(0);
  });
});

describe("document versions", () => {
  const doc = { name: "a.md", path: "/shown/a.md", ref: "/real/a.md" };

  it("looks a version up with stat_doc: a token, or null for a missing file", async () => {
    const { bridge, calls } = fakeBridge({
      stat_doc: (args: Record<string, unknown> | undefined) =>
        args!["path"] === "/real/a.md" ? "2049-11-5-1700000000.000000001" : null,
    });
    const source = new NativeDocSource(bridge);
    expect(await source.docVersion(doc)).toBe("2049-11-5-1700000000.000000001");
    expect(await source.docVersion({ ...doc, ref: "/gone.md" })).toBeNull();
    expect(calls).toEqual([
      ["stat_doc", { path: "/real/a.md" }],
      ["stat_doc", { path: "/gone.md" }],
    ]);
    await expect(
      new NativeDocSource(fakeBridge({ stat_doc: 5 }).bridge).docVersion(doc),
    ).rejects.toThrow("stat_doc answered 5");
  });

  it("saves with expect and answers the version the host wrote; without, as before", async () => {
    const { bridge, calls } = fakeBridge({
      save_doc: (args: Record<string, unknown> | undefined) => ("expect" in args! ? "v2" : null),
    });
    const source = new NativeDocSource(bridge);
    expect(await source.saveDoc(doc, "new", "v1")).toEqual({
      mode: "saved",
      path: "/shown/a.md",
      version: "v2",
    });
    expect(await source.saveDoc(doc, "new")).toEqual({ mode: "saved", path: "/shown/a.md" });
    expect(calls).toEqual([
      ["save_doc", { path: "/real/a.md", content: "new", expect: "v1" }],
      ["save_doc", { path: "/real/a.md", content: "new" }],
    ]);
  });

  it("passes the host's refusal of a stale save on unchanged", async () => {
    const source = new NativeDocSource(
      fakeBridge({
        save_doc: () => {
          throw CHANGED_ON_DISK;
        },
      }).bridge,
    );
    await expect(source.saveDoc(doc, "new", "v1")).rejects.toBe(
      "changed on disk since it was opened",
    );
  });

  it("writes a read-only document only when told to, with or without expect", async () => {
    const { bridge, calls } = fakeBridge({
      save_doc: (args: Record<string, unknown> | undefined) => {
        if (args!["write_read_only"] !== true) throw READ_ONLY;
        return "expect" in args! ? "v2" : null;
      },
    });
    const source = new NativeDocSource(bridge);
    await expect(source.saveDoc(doc, "new", "v1")).rejects.toBe("the file is read-only");
    expect(await source.saveDoc(doc, "new", "v1", true)).toEqual({
      mode: "saved",
      path: "/shown/a.md",
      version: "v2",
    });
    expect(await source.saveDoc(doc, "new", undefined, true)).toEqual({
      mode: "saved",
      path: "/shown/a.md",
    });
    expect(calls).toEqual([
      ["save_doc", { path: "/real/a.md", content: "new", expect: "v1" }],
      ["save_doc", { path: "/real/a.md", content: "new", write_read_only: true, expect: "v1" }],
      ["save_doc", { path: "/real/a.md", content: "new", write_read_only: true }],
    ]);
  });

  it("watches one document at a time and hears only of that one", async () => {
    const host = fakeBridge({
      "shell:event.subscribe": 3,
      // The version the host starts watching at; null for a missing document.
      "shell:watch.start": (args: Record<string, unknown> | undefined) =>
        args!["path"] === "/real/a.md" ? "v1" : null,
      "shell:watch.stop": null,
    });
    const source = new NativeDocSource(host.bridge, async () => events);
    const heard: [string, DiskChange][] = [];
    expect(await source.watchDoc(doc, (c) => heard.push(["a", c]))).toBe("v1");
    const b = { name: "b.md", path: "/b.md", ref: "/real/b.md" };
    expect(await source.watchDoc(b, (c) => heard.push(["b", c]))).toBeNull();
    const subscribe = host.calls.filter(([name]) => name === "shell:event.subscribe");
    expect(subscribe).toHaveLength(1);
    expect(subscribe[0]![1]).toMatchObject({ event: "doc-changed", target: { kind: "Any" } });
    const handler = subscribe[0]![1]!["handler"] as number;
    const emit = (path: string, kind: "changed" | "removed", version: string | null) =>
      host.emit(handler, { event: "doc-changed", id: 3, payload: { path, kind, version } });
    emit("/real/a.md", "changed", "v9"); // the document watched before: dropped
    emit("/real/b.md", "changed", "v2");
    emit("/real/b.md", "removed", null);
    expect(heard).toEqual([
      ["b", { kind: "changed", version: "v2" }],
      ["b", { kind: "removed", version: null }],
    ]);
    expect(
      await source.watchDoc(null, () => heard.push(["none", { kind: "removed", version: null }])),
    ).toBeUndefined();
    emit("/real/b.md", "changed", "v3");
    expect(heard).toHaveLength(2);
    expect(host.calls.filter(([name]) => name.startsWith("shell:watch"))).toEqual([
      ["shell:watch.start", { path: "/real/a.md" }],
      ["shell:watch.start", { path: "/real/b.md" }],
      ["shell:watch.stop", {}],
    ]);
  });

  it("tells the watched document and folder alone that the host cannot follow them", async () => {
    let serial = 0;
    const host = fakeBridge({
      "shell:event.subscribe": () => ++serial,
      "shell:watch.start": "v1",
      "shell:folder.watch": null,
    });
    const source = new NativeDocSource(host.bridge, async () => events);
    const heard: string[] = [];
    await source.watchDoc(
      doc,
      (c) => heard.push(`doc ${c.kind}`),
      () => heard.push("doc unfollowed"),
    );
    await source.watchFolder(
      { ...folder, path: "/real/n" },
      (c) => heard.push(`folder ${c.changes.length}`),
      () => heard.push("folder unfollowed"),
    );
    const handler = (event: string) =>
      host.calls.find(
        ([name, a]) => name === "shell:event.subscribe" && a!["event"] === event,
      )![1]!["handler"] as number;
    const tellDoc = (path: string, kind: string) =>
      host.emit(handler("doc-changed"), {
        event: "doc-changed",
        id: 1,
        payload: { path, kind, version: null },
      });
    const tellFolder = (root: string, extra: object) =>
      host.emit(handler("folder-changed"), {
        event: "folder-changed",
        id: 2,
        payload: { root, changes: [], renamed: [], ...extra },
      });
    tellDoc("/real/other.md", "unfollowed");
    tellFolder("/real/other", { unfollowed: true });
    tellDoc("/real/a.md", "unfollowed");
    tellFolder("/real/n", { unfollowed: true });
    tellFolder("/real/n", {});
    tellDoc("/real/a.md", "removed");
    expect(heard).toEqual(["doc unfollowed", "folder unfollowed", "folder 0", "doc removed"]);
  });

  it("names the document whose web images the host may fetch at once, and passes on its refusals", async () => {
    const host = fakeBridge({ "shell:event.subscribe": 5, "shell:images.allowWeb": null });
    const source = new NativeDocSource(host.bridge, async () => events);
    const heard: [string, string][] = [];
    source.allowWebImages(doc, (reason) => heard.push(["a", reason]));
    // Before anything else runs: the page's next step puts the images in.
    expect(host.calls).toEqual([["shell:images.allowWeb", { path: "/real/a.md" }]]);
    await vi.waitFor(() =>
      expect(host.calls.filter(([name]) => name === "shell:event.subscribe")).toHaveLength(1),
    );
    const handler = host.calls.find(([name]) => name === "shell:event.subscribe")![1]![
      "handler"
    ] as number;
    const refuse = (message: string) =>
      host.emit(handler, { event: "image-refused", id: 5, payload: { address: "x", message } });
    refuse("localhost is not a public address");
    source.allowWebImages(null, (reason) => heard.push(["none", reason]));
    refuse("10.0.0.1 is not a public address");
    const b = { name: "b.md", path: "/b.md", ref: "/real/b.md" };
    source.allowWebImages(b, (reason) => heard.push(["b", reason]));
    refuse("0.0.0.0 is not a public address");
    expect(heard).toEqual([
      ["a", "localhost is not a public address"],
      ["b", "0.0.0.0 is not a public address"],
    ]);
    expect(host.calls.filter(([name]) => name === "shell:images.allowWeb")).toEqual([
      ["shell:images.allowWeb", { path: "/real/a.md" }],
      ["shell:images.allowWeb", { path: null }],
      ["shell:images.allowWeb", { path: "/real/b.md" }],
    ]);
    expect(host.calls.filter(([name]) => name === "shell:event.subscribe")).toHaveLength(1);
  });

  it("fails a watch the host refuses, and subscribes again on the next", async () => {
    let subscribe = 0;
    const host = fakeBridge({
      "shell:event.subscribe": () => {
        if (++subscribe === 1) throw "event:allow-subscribe not allowed";
        return 1;
      },
      "shell:watch.start": () => {
        throw "No such file or directory";
      },
    });
    const source = new NativeDocSource(host.bridge, async () => events);
    await expect(source.watchDoc(doc, () => {})).rejects.toBe("event:allow-subscribe not allowed");
    await expect(source.watchDoc(doc, () => {})).rejects.toBe("No such file or directory");
    expect(subscribe).toBe(2);
    const odd = fakeBridge({ "shell:event.subscribe": 1, "shell:watch.start": 5 });
    await expect(
      new NativeDocSource(odd.bridge, async () => events).watchDoc(doc, () => {}),
    ).rejects.toThrow("shell:watch.start answered 5");
  });
});
