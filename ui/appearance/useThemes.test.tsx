import { act, render } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import type { KeyStorage } from "../platform/storage";
import { BUILTIN_THEMES, type Theme } from "./presets";
import { THEME_NOT_SAVED, useThemes, type Themes } from "./useThemes";

const terminal = BUILTIN_THEMES[2]!;
const mine: Theme = { id: "custom-mine", name: "Mine", tokens: { bg: "#123456", baseSize: 18 } };

/** A storage in memory that logs its writes, and refuses them (throws) while `refusing`. */
function memoryStorage(values: Record<string, string> = {}) {
  const storage = {
    values,
    writes: [] as [string, string][],
    refusing: false,
    getItem: (key: string) => values[key] ?? null,
    setItem(key: string, value: string) {
      if (storage.refusing) throw new DOMException("full", "QuotaExceededError");
      storage.writes.push([key, value]);
      values[key] = value;
    },
  };
  return storage;
}

/** Mounts the owner in a bare component; `themes()` is what it handed out at the last render. */
function mount(storage: KeyStorage | null) {
  const say = vi.fn();
  let last: Themes | null = null;
  function Probe() {
    last = useThemes(say, { storage });
    return null;
  }
  render(<Probe />);
  return { say, themes: () => last! };
}

describe("useThemes at start", () => {
  it.each([
    ["nothing stored", {}, { customs: [], selectedId: "default", working: null }],
    [
      "a preset selected",
      { "ivrel:doc-theme": "terminal" },
      { customs: [], selectedId: "terminal", working: terminal.tokens },
    ],
    [
      "a stored custom theme selected, beside an element without tokens",
      {
        "ivrel:themes": JSON.stringify([mine, { id: "custom-broken", name: "B" }]),
        "ivrel:doc-theme": "custom-mine",
      },
      { customs: [mine], selectedId: "custom-mine", working: mine.tokens },
    ],
    [
      "a selection naming no theme and a list that is not JSON",
      { "ivrel:themes": "{nope", "ivrel:doc-theme": "custom-gone" },
      { customs: [], selectedId: "custom-gone", working: null },
    ],
  ])("loads %s and writes back only the selection", (_label, values, expected) => {
    const storage = memoryStorage({ ...values });
    const { say, themes } = mount(storage);
    const { customs, selectedId, working } = themes();
    expect({ customs, selectedId, working }).toEqual(expected);
    expect(storage.writes).toEqual([["ivrel:doc-theme", expected.selectedId]]);
    expect(say).not.toHaveBeenCalled();
  });

  it("works on private copies of the stored and preset tokens", () => {
    const { themes } = mount(memoryStorage({ "ivrel:doc-theme": "terminal" }));
    expect(themes().working).not.toBe(terminal.tokens);
    expect(Object.isFrozen(themes().working)).toBe(false);
  });
});

describe("useThemes changes", () => {
  it("stores each change of the selection and the list, never the working values", () => {
    const storage = memoryStorage();
    const { say, themes } = mount(storage);
    storage.writes.length = 0;

    act(() => themes().setSelectedId("terminal"));
    act(() => themes().setWorking({ ...terminal.tokens, baseSize: 20 }));
    expect(storage.writes).toEqual([["ivrel:doc-theme", "terminal"]]);
    expect(themes().working).toEqual({ ...terminal.tokens, baseSize: 20 });

    act(() => {
      themes().setCustoms([mine]);
      themes().setSelectedId(mine.id);
      // Read before the owner renders again: the change is already there.
      expect(themes().current().selectedId).toBe(mine.id);
    });
    expect(storage.writes.slice(1)).toEqual([
      [
        "ivrel:themes",
        '[{"id":"custom-mine","name":"Mine","tokens":{"bg":"#123456","baseSize":18}}]',
      ],
      ["ivrel:doc-theme", "custom-mine"],
    ]);

    act(() => themes().setSelectedId(mine.id));
    expect(storage.writes).toHaveLength(3);
    expect(say).not.toHaveBeenCalled();
  });

  it.each([
    ["a storage whose writes throw", () => Object.assign(memoryStorage(), { refusing: true })],
    ["no storage at all", () => null],
  ])("with %s, warns once per change and keeps it for the page", (_label, make) => {
    const { say, themes } = mount(make());
    expect(say).not.toHaveBeenCalled();

    act(() => {
      themes().setCustoms([mine]);
      themes().setSelectedId(mine.id);
      themes().setWorking({ ...mine.tokens });
    });
    expect(say.mock.calls).toEqual([[THEME_NOT_SAVED, "warn"]]);
    const { customs, selectedId, working } = themes();
    expect({ customs, selectedId, working }).toEqual({
      customs: [mine],
      selectedId: mine.id,
      working: mine.tokens,
    });
    expect(themes().current()).toEqual({ customs, selectedId, working });

    act(() => themes().setSelectedId("terminal"));
    expect(say.mock.calls).toEqual([
      [THEME_NOT_SAVED, "warn"],
      [THEME_NOT_SAVED, "warn"],
    ]);
    expect(themes().selectedId).toBe("terminal");
  });

  it("stores what was refused with the next change once the storage takes writes again", () => {
    const storage = memoryStorage();
    const { say, themes } = mount(storage);
    storage.refusing = true;
    act(() => themes().setCustoms([mine]));
    expect(say).toHaveBeenCalledTimes(1);

    storage.refusing = false;
    act(() => themes().setSelectedId("terminal"));
    expect(storage.values).toEqual({
      "ivrel:themes": JSON.stringify([mine]),
      "ivrel:doc-theme": "terminal",
    });
    expect(say).toHaveBeenCalledTimes(1);
  });
});
