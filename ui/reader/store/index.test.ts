// The reducer's assembly: each action has one home among the concerns.
import { describe, expect, it } from "vitest";
import { documentHandlers } from "./document";
import { folderHandlers } from "./folder";
import { historyHandlers } from "./history";
import { imagesHandlers } from "./images";
import { viewHandlers } from "./view";

describe("the reader's reducer", () => {
  it("takes each action from one concern alone, so no table silently replaces another's", () => {
    const tables = [
      documentHandlers("Ctrl+S"),
      folderHandlers,
      viewHandlers,
      historyHandlers,
      imagesHandlers,
    ];
    const types = tables.flatMap((table) => Object.keys(table));
    expect(types.filter((type, i) => types.indexOf(type) !== i)).toEqual([]);
  });
});
