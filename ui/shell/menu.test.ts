// What the page tells the host of its menu items, for the window's facts.
import { describe, expect, it } from "vitest";
import { menuUpdate, MENU_ITEMS, type MenuFacts, type MenuItem } from "./menu";

const none: MenuFacts = {
  hasDoc: false,
  editing: false,
  hasFolder: false,
  canOpenFolder: true,
  view: "rendered",
  mode: "dark",
  zoom: 100,
  zoomRange: { min: 50, max: 200, reset: 100 },
  outline: false,
  treeShown: true,
  hasQuery: false,
  recent: [],
  canGoBack: false,
  canGoForward: false,
};

const enabledOf = (facts: Partial<MenuFacts>): MenuItem[] => {
  const { enabled } = menuUpdate({ ...none, ...facts });
  return MENU_ITEMS.filter((item) => enabled[item]);
};

describe("menu enablement", () => {
  it("names every item, and nothing else", () => {
    expect(Object.keys(menuUpdate(none).enabled).sort()).toEqual([...MENU_ITEMS].sort());
  });

  it.each<[string, Partial<MenuFacts>, MenuItem[]]>([
    [
      "an empty window",
      {},
      ["open", "open-folder", "zoom-in", "zoom-out", "mode", "shortcuts", "about"],
    ],
    [
      "a source without folders, at the largest zoom",
      { canOpenFolder: false, zoom: 200 },
      ["open", "zoom-out", "zoom-reset", "mode", "shortcuts", "about"],
    ],
    [
      "at the smallest zoom",
      { zoom: 50 },
      ["open", "open-folder", "zoom-in", "zoom-reset", "mode", "shortcuts", "about"],
    ],
    [
      "a document read",
      { hasDoc: true },
      [
        "open",
        "open-folder",
        "export",
        "print",
        "close-document",
        "find",
        "view",
        "outline",
        "zoom-in",
        "zoom-out",
        "mode",
        "shortcuts",
        "about",
      ],
    ],
    [
      "a document edited with a query in the find bar, a folder and recent entries",
      { hasDoc: true, editing: true, hasQuery: true, hasFolder: true, recent: ["/a.md"] },
      [
        "open",
        "open-folder",
        "open-recent",
        "clear-recent",
        "save",
        "export",
        "print",
        "close-document",
        "find",
        "find-in-folder",
        "find-next",
        "find-previous",
        "replace",
        "view",
        "outline",
        "folder-tree",
        "zoom-in",
        "zoom-out",
        "mode",
        "shortcuts",
        "about",
      ],
    ],
    [
      "a folder without a document",
      { hasFolder: true },
      [
        "open",
        "open-folder",
        "find-in-folder",
        "folder-tree",
        "zoom-in",
        "zoom-out",
        "mode",
        "shortcuts",
        "about",
      ],
    ],
    [
      "a query without a document",
      { hasQuery: true },
      ["open", "open-folder", "zoom-in", "zoom-out", "mode", "shortcuts", "about"],
    ],
    [
      "somewhere to go back to",
      { canGoBack: true },
      ["open", "open-folder", "zoom-in", "zoom-out", "mode", "back", "shortcuts", "about"],
    ],
  ])("%s: the items that can act", (_, facts, expected) => {
    expect(enabledOf(facts)).toEqual(expected);
  });

  it.each<[Partial<MenuFacts>, ReturnType<typeof menuUpdate>["state"]]>([
    [{}, { view: "rendered", mode: "dark", outline: false, "folder-tree": false }],
    [
      { view: "raw", mode: "light", outline: true, hasFolder: true },
      { view: "raw", mode: "light", outline: true, "folder-tree": true },
    ],
    [
      { hasFolder: true, treeShown: false },
      { view: "rendered", mode: "dark", outline: false, "folder-tree": false },
    ],
  ])("%j: the checked states", (facts, state) => {
    expect(menuUpdate({ ...none, ...facts }).state).toEqual(state);
  });

  it("passes Open Recent's labels in order", () => {
    expect(menuUpdate({ ...none, recent: ["/b.md", "/d/"] }).recent).toEqual(["/b.md", "/d/"]);
  });
});
