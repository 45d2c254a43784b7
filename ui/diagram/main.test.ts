import { beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ init: [] as unknown[], render: [] as [string, string][] }));

vi.mock("mermaid", () => ({
  default: {
    initialize: (config: unknown) => calls.init.push(config),
    render: async (id: string, source: string) => {
      calls.render.push([id, source]);
      // Left behind in the body, as mermaid leaves a failed drawing.
      const box = document.createElement("div");
      box.id = `d${id}`;
      document.body.append(box);
      if (source.includes("broken")) throw new Error("Parse error on line 2");
      if (source.includes("thrown")) throw "no drawing";
      return { svg: `<svg id="${id}"></svg>` };
    },
  },
}));

const { draw } = await import("./main");
const { OFF_PAGE } = await import("../render/diagramSize");

beforeEach(() => {
  calls.init.length = 0;
  calls.render.length = 0;
});

describe("the diagram page", () => {
  it("offers only its frozen drawing function", () => {
    const page = (globalThis as { ivrelDiagram?: { draw: unknown } }).ivrelDiagram;
    expect(page?.draw).toBe(draw);
    expect(Object.isFrozen(page)).toBe(true);
    expect(() => {
      (globalThis as Record<string, unknown>).ivrelDiagram = {};
    }).toThrow();
  });

  it("draws in the theme asked for, within the window's limits", async () => {
    expect(await draw("graph LR; A-->B", "light", "ivrel-diagram-3")).toEqual({
      svg: '<svg id="ivrel-diagram-3"></svg>',
    });
    expect(calls.render).toEqual([["ivrel-diagram-3", "graph LR; A-->B"]]);
    expect(calls.init.at(-1)).toMatchObject({
      theme: "default",
      securityLevel: "strict",
      maxEdges: OFF_PAGE.links,
      maxTextSize: OFF_PAGE.text,
    });
    await draw("pie", "dark", "d2");
    expect(calls.init.at(-1)).toMatchObject({ theme: "dark" });
    expect(document.getElementById("dd2")).toBeNull();
  });

  it.each([
    ["mermaid's error", ["broken", "dark", "a"], "Parse error on line 2"],
    ["something thrown that is no error", ["thrown", "dark", "a"], "no drawing"],
    ["no source", [undefined, "dark", "a"], "a drawing needs a source, a theme and an id"],
    ["another theme", ["pie", "forest", "a"], "a drawing needs a source, a theme and an id"],
    ["no id", ["pie", "dark", 3], "a drawing needs a source, a theme and an id"],
    [
      "a diagram past the limits",
      ["graph TD\n" + "  A --> B\n".repeat(OFF_PAGE.links + 1), "dark", "a"],
      `too large to draw here (${OFF_PAGE.links + 1} links; at most ${OFF_PAGE.links})`,
    ],
  ])("answers why for %s, never rejecting", async (_name, args, error) => {
    const [source, theme, id] = args as [unknown, unknown, unknown];
    await expect(draw(source, theme, id)).resolves.toEqual({ error });
    expect(document.body.querySelector("[id^=d]")).toBeNull();
  });
});
