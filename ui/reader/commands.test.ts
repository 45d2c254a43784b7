// Each menu item and shortcut reaches the flow it names, and choices that do
// not fit (no document, an unknown name, a value out of range) do nothing.
import { describe, expect, it } from "vitest";
import type { FindSession } from "../find/findSession";
import { initialReaderState, type ReaderState } from "./store";
import type { MenuPayload } from "../shell/menu";
import { docRef } from "../testing/fakeSource";
import { runMenuItem } from "./commands";
import type { ReaderFlows } from "./flows";
import type { RecentEntry } from "./recent";

const recent: RecentEntry[] = [
  { kind: "doc", name: "a.md", path: "/a.md", ref: "ref:/a.md" },
  { kind: "folder", name: "d", path: "/d", ref: "ref:/d" },
];

function run(payload: MenuPayload, has: { doc?: boolean; folder?: boolean } = {}): string[] {
  const calls: string[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push([name, ...args.map((a) => JSON.stringify(a))].join(" "));
      return Promise.resolve();
    };
  const flows = new Proxy({} as ReaderFlows, { get: (_, name) => record(String(name)) });
  const find = new Proxy({} as FindSession, { get: (_, name) => record(`find.${String(name)}`) });
  const state: ReaderState = {
    ...initialReaderState({ theme: "dark", zoom: 100, treeW: 260, outline: false }),
    doc: has.doc ? docRef("/a.md") : null,
    folder: has.folder ? { root: "d", tree: [] } : null,
  };
  runMenuItem(payload, {
    flows,
    find,
    current: () => state,
    recent: () => recent,
    clearRecent: record("clearRecent"),
    findInFolder: record("findInFolder"),
  });
  return calls;
}

describe("menu items", () => {
  it.each<[MenuPayload, string[]]>([
    [{ item: "open" }, ["openFile"]],
    [{ item: "open-folder" }, ["openFolder"]],
    [{ item: "open-recent", value: 1 }, [`openRecent ${JSON.stringify(recent[1])}`]],
    [{ item: "open-recent", value: 2 }, []],
    [{ item: "open-recent", value: "0" }, []],
    [{ item: "clear-recent" }, ["clearRecent"]],
    [{ item: "save" }, ["save"]],
    [{ item: "export" }, ["exportHtml"]],
    [{ item: "print" }, ["print"]],
    [{ item: "close-document" }, ["closeFile"]],
    [{ item: "view", value: "raw" }, ['setView "raw"']],
    [{ item: "view", value: "edit" }, []],
    [{ item: "outline" }, ["toggleOutline"]],
    [{ item: "folder-tree" }, []],
    [{ item: "zoom-in" }, ['zoomBy "in"']],
    [{ item: "zoom-out" }, ['zoomBy "out"']],
    [{ item: "zoom-reset" }, ['zoomBy "reset"']],
    [{ item: "mode", value: "light" }, ['setMode "light"']],
    [{ item: "mode", value: "blue" }, []],
    [{ item: "back" }, []],
    [{ item: "forward" }, []],
    [{ item: "shortcuts" }, ['showHelp "shortcuts"']],
    [{ item: "about" }, ['showHelp "about"']],
    [{ item: "find" }, []],
    [{ item: "find-next" }, []],
    // Whether there is a folder to search is the Find in Folder pane's to say.
    [{ item: "find-in-folder" }, ["findInFolder"]],
    [{ item: "no-such-item" }, []],
  ])("in an empty window, %j runs %j", (payload, calls) => {
    expect(run(payload)).toEqual(calls);
  });

  it.each<[MenuPayload, string[]]>([
    [{ item: "find" }, ["find.open"]],
    [{ item: "find-next" }, ["find.next"]],
    [{ item: "find-previous" }, ["find.previous"]],
    [{ item: "folder-tree" }, ["toggleTree"]],
  ])("with a document and a folder, %j runs %j", (payload, calls) => {
    expect(run(payload, { doc: true, folder: true })).toEqual(calls);
  });
});
