import { describe, expect, it } from "vitest";
import { readPrefs, stepZoom, writePref } from "./prefs";
import type { KeyStorage } from "./storage";

function storageWith(
  values: Record<string, string>,
): KeyStorage & { values: Record<string, string> } {
  return {
    values,
    getItem: (k) => (k in values ? values[k]! : null),
    setItem: (k, v) => {
      values[k] = v;
    },
  };
}

describe("readPrefs", () => {
  it.each([
    // stored theme, theme read
    [undefined, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["Light", "dark"],
    [" light", "dark"],
    ["", "dark"],
  ])("reads ivrel:theme %j as %s", (stored, theme) => {
    const s = storageWith(stored === undefined ? {} : { "ivrel:theme": stored });
    expect(readPrefs(s).theme).toBe(theme);
  });

  it.each([
    // stored text, zoom read, tree width read
    [undefined, 100, 260],
    ["", 100, 260],
    ["abc", 100, 260],
    ["0", 100, 260],
    ["0.0", 100, 260],
    ["0x20", 100, 260],
    ["12px", 100, 260],
    ["30", 60, 160],
    ["500", 240, 500],
    ["95.5", 95.5, 160],
    ["-20", 60, 160],
    ["1e3", 240, 640],
    ["300.25", 240, 300.25],
    [" 180 ", 180, 180],
  ])("reads the number %j as zoom %d and tree width %d", (stored, zoom, treeW) => {
    const s = storageWith(
      stored === undefined ? {} : { "ivrel:zoom": stored, "ivrel:treeW": stored },
    );
    expect(readPrefs(s)).toMatchObject({ zoom, treeW });
  });

  it("falls back to the defaults where storage is missing or refuses to be read", () => {
    const defaults = {
      theme: "dark",
      zoom: 100,
      treeW: 260,
      outline: false,
      remoteImages: false,
      httpImages: false,
      singleKeys: true,
    };
    expect(readPrefs(null)).toEqual(defaults);
    const refusing: KeyStorage = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {},
    };
    expect(readPrefs(refusing)).toEqual(defaults);
  });
});

describe("readPrefs for web images", () => {
  it.each([
    // stored values, loaded without asking, over plain http
    [{}, false, false],
    [{ "ivrel:remoteImages": "true" }, true, false],
    [{ "ivrel:remoteImages": "true", "ivrel:httpImages": "true" }, true, true],
    [{ "ivrel:remoteImages": "false", "ivrel:httpImages": "yes" }, false, false],
    [{ "ivrel:remoteImages": "TRUE" }, false, false],
  ])("reads %j", (stored, remoteImages, httpImages) => {
    expect(readPrefs(storageWith({ ...stored }))).toMatchObject({ remoteImages, httpImages });
  });
});

describe("readPrefs for single-key navigation", () => {
  it.each([
    // stored value, on
    [null, true],
    ["false", false],
    ["true", true],
    ["FALSE", true],
    ["", true],
    ["0", true],
  ])("reads %j as %s", (stored, singleKeys) => {
    const values = stored === null ? {} : { "ivrel:singleKeys": stored };
    expect(readPrefs(storageWith(values)).singleKeys).toBe(singleKeys);
  });
});

describe("writePref", () => {
  it("stores numbers and words as their text and swallows a refused write", () => {
    const s = storageWith({});
    writePref(s, "ivrel:zoom", 95.5);
    writePref(s, "ivrel:theme", "light");
    expect(s.values).toEqual({ "ivrel:zoom": "95.5", "ivrel:theme": "light" });
    const full: KeyStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    expect(() => writePref(full, "ivrel:zoom", 110)).not.toThrow();
  });
});

describe("stepZoom", () => {
  it.each([
    [100, "in", 110],
    [240, "in", 240],
    [235, "in", 240],
    [65, "out", 60],
    [60, "out", 60],
    [95.5, "in", 105.5],
    [95.3, "in", 105.3],
    [170, "reset", 100],
  ] as const)("%d %s gives %d", (zoom, step, next) => {
    expect(stepZoom(zoom, step)).toBe(next);
  });
});
