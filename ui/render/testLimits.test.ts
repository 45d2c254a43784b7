import { afterEach, describe, expect, it } from "vitest";
import { testLimit } from "./testLimits";

const page = globalThis as Record<string, unknown>;

describe("testLimit", () => {
  afterEach(() => {
    delete page["__ivrelRenderLimitMs"];
  });
  it.each([
    ["nothing set", undefined, undefined],
    ["a number of milliseconds", 600_000, 600_000],
    ["none at all", 0, 0],
    ["a negative number", -1, undefined],
    ["a text", "250", undefined],
  ])("with %s answers %s", (_name, value, limit) => {
    if (value !== undefined) page["__ivrelRenderLimitMs"] = value;
    expect(testLimit("__ivrelRenderLimitMs")).toBe(limit);
  });
});
