import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({
  init: [] as unknown[],
  render: [] as string[],
  drawing: 0,
  mostAtOnce: 0,
}));

// Draws as mermaid does: into a box of its own in the body, found again by
// id after the drawing's asynchronous steps, and left behind when it fails.
vi.mock("mermaid", () => ({
  default: {
    initialize: (config: unknown) => calls.init.push(config),
    render: async (id: string, source: string) => {
      calls.render.push(source);
      calls.mostAtOnce = Math.max(calls.mostAtOnce, ++calls.drawing);
      const box = document.createElement("div");
      box.id = `d${id}`;
      box.innerHTML = `<svg id="${id}"></svg>`;
      document.body.append(box);
      try {
        await new Promise((resolve) => setTimeout(resolve, 0));
        const svg = document.getElementById(`d${id}`)?.firstChild;
        if (!svg) throw new TypeError("null is not an object (evaluating 'C.firstChild')");
        if (source.includes("broken")) throw new Error("Parse error on line 2");
        box.remove();
        return {
          svg: '<svg id="d" width="100%" style="max-width: 80px" viewBox="0 0 80.5 40"><style>#d{fill:red}</style><g><text>A<br>B</text></g></svg>',
        };
      } finally {
        calls.drawing--;
      }
    },
  },
}));

const {
  DRAW_COMMAND,
  diagramsDrawn,
  drawDiagrams,
  figureInPlaceOf,
  mermaidConfig,
  redrawInEachMode,
  svgImageSource,
  withDrawings,
} = await import("./mermaid");
const { sanitizeForExport } = await import("./sanitize");
const { DIAGRAM_LINKS, DIAGRAM_TEXT, OFF_PAGE } = await import("./diagramSize");

function article(html: string): HTMLElement {
  const a = document.createElement("article");
  a.innerHTML = html;
  document.body.append(a);
  return a;
}

beforeEach(() => {
  calls.init.length = 0;
  calls.render.length = 0;
  calls.mostAtOnce = 0;
});

describe("diagrams", () => {
  it("runs mermaid at its strict level, without HTML labels, in the page's mode", () => {
    for (const dark of [true, false]) {
      expect(mermaidConfig(dark)).toMatchObject({
        startOnLoad: false,
        securityLevel: "strict",
        htmlLabels: false,
        theme: dark ? "dark" : "default",
      });
      expect(mermaidConfig(dark).secure).toEqual(
        expect.arrayContaining([
          "securityLevel",
          "htmlLabels",
          "theme",
          "secure",
          "maxTextSize",
          "maxEdges",
          "suppressErrorRendering",
          "layout",
        ]),
      );
      expect(mermaidConfig(dark)).toMatchObject({
        maxEdges: DIAGRAM_LINKS,
        maxTextSize: DIAGRAM_TEXT,
        suppressErrorRendering: true,
        layout: "dagre",
      });
    }
  });

  it("shows a diagram too large to lay out as its source and why, without asking mermaid", async () => {
    const big =
      "graph TD\n" +
      Array.from({ length: DIAGRAM_LINKS + 1 }, (_, i) => `  A${i} --&gt; B${i}`).join("\n");
    const a = article(
      `<pre class="mermaid"><code>${big}\n</code></pre><pre class="mermaid"><code>graph TD; A--&gt;B\n</code></pre>`,
    );
    expect(await drawDiagrams(a, true)).toBe(2);
    expect(calls.render).toEqual(["graph TD; A-->B"]);
    const [tooLarge, drawn] = a.querySelectorAll("figure.ivrel-diagram");
    expect(tooLarge!.querySelector("pre > code")?.textContent).toBe(big.replace(/&gt;/g, ">"));
    expect(tooLarge!.querySelector("figcaption")?.textContent).toBe(
      `Diagram not drawn: too large to draw here (${DIAGRAM_LINKS + 1} links; at most ${DIAGRAM_LINKS})`,
    );
    expect(drawn!.querySelector("img")).not.toBeNull();
  });

  it.each([
    [
      "XML",
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80.5 40" style="max-width: 80px"><g><text>A</text></g></svg>',
    ],
    [
      "HTML-flavoured",
      '<svg viewBox="0 0 80.5 40" style="max-width: 80px"><g><foreignObject><div>A<br>B</div></foreignObject></g></svg>',
    ],
  ])("turns %s SVG into a sized, well-formed image address", (_kind, svg) => {
    const src = svgImageSource(svg);
    expect(src.startsWith("data:image/svg+xml;charset=utf-8,")).toBe(true);
    const xml = decodeURIComponent(src.slice(src.indexOf(",") + 1));
    const parsed = new DOMParser().parseFromString(xml, "image/svg+xml");
    expect(parsed.querySelector("parsererror")).toBeNull();
    const root = parsed.documentElement;
    expect([root.getAttribute("width"), root.getAttribute("height")]).toEqual(["81", "40"]);
    expect(root.hasAttribute("style")).toBe(false);
    expect(root.namespaceURI).toBe("http://www.w3.org/2000/svg");
    expect(() => svgImageSource("<p>no drawing</p>")).toThrow("the diagram produced no drawing");
  });

  it("draws each fence as an image and shows a failure's source and error", async () => {
    const a = article(
      '<pre class="mermaid"><code>graph TD; A--&gt;B\n</code></pre><p>x</p><pre class="mermaid"><code>broken\n</code></pre>',
    );
    const fences = [...a.querySelectorAll("pre.mermaid")];
    expect(await drawDiagrams(a, true)).toBe(2);
    expect(calls.render).toEqual(["graph TD; A-->B", "broken"]);
    const figures = a.querySelectorAll("figure.ivrel-diagram");
    expect(figures[0]!.querySelector("img")?.getAttribute("src")).toMatch(/^data:image\/svg\+xml/);
    expect(figures[0]!.querySelector("pre")).toBeNull();
    expect(figures[1]!.querySelector("pre > code")?.textContent).toBe("broken");
    expect(figures[1]!.querySelector("figcaption")?.textContent).toBe(
      "Diagram not drawn: Parse error on line 2",
    );
    expect(a.querySelector("pre.mermaid, svg, style")).toBeNull();
    // Each fence, out of the page now, leads to the figure in its place.
    expect(fences.map((f) => [f.isConnected, figureInPlaceOf(f)])).toEqual([
      [false, figures[0]],
      [false, figures[1]],
    ]);
    expect(figureInPlaceOf(a)).toBeNull();
    // A change of mode draws the same sources again.
    expect(await drawDiagrams(a, false, true)).toBe(2);
    expect(calls.render).toEqual(["graph TD; A-->B", "broken", "graph TD; A-->B", "broken"]);
    expect(calls.init.at(-1)).toMatchObject({ theme: "default" });
  });

  it("draws every diagram when drawings are asked for while others are under way", async () => {
    const kinds = ["graph TD; A--&gt;B", "sequenceDiagram", "pie", "broken", "classDiagram"];
    const first = article(
      kinds.map((k) => `<pre class="mermaid"><code>${k}\n</code></pre>`).join(""),
    );
    const second = article('<pre class="mermaid"><code>erDiagram\n</code></pre>');
    // A document, another one, and a change of mode, all at once.
    const counts = await Promise.all([
      drawDiagrams(first, true),
      drawDiagrams(second, true),
      drawDiagrams(first, false, true),
    ]);
    expect(counts).toEqual([5, 1, 5]);
    expect(calls.mostAtOnce).toBe(1);
    const shown = (a: HTMLElement) =>
      [...a.querySelectorAll("figure.ivrel-diagram")].map((f) =>
        f.querySelector("img") ? "img" : f.querySelector("figcaption")?.textContent,
      );
    expect(shown(first)).toEqual([
      "img",
      "img",
      "img",
      "Diagram not drawn: Parse error on line 2",
      "img",
    ]);
    expect(shown(second)).toEqual(["img"]);
    // The last drawing is in the mode asked for last, and no scratch box is left behind.
    expect(calls.init.at(-1)).toMatchObject({ theme: "default" });
    expect(document.querySelectorAll("body > div[id^='divrel-diagram-']")).toHaveLength(0);
  });

  it("sets mermaid's own bounds to the limits of where it draws", () => {
    expect(mermaidConfig(true, OFF_PAGE)).toMatchObject({
      maxEdges: OFF_PAGE.links,
      maxTextSize: OFF_PAGE.text,
    });
  });

  it("loads nothing for an article without diagrams", async () => {
    expect(await drawDiagrams(article("<pre><code>x</code></pre>"), true, true)).toBe(0);
    expect(calls.init).toEqual([]);
  });
});

describe("diagrams in an export", () => {
  it("puts the page's drawing in place of a drawn fence, and leaves others as source", async () => {
    await drawDiagrams(
      article('<pre class="mermaid"><code>graph TD; Q--&gt;R\n</code></pre>'),
      true,
    );
    const body = sanitizeForExport(
      '<pre class="mermaid"><code class="language-mermaid">graph TD; Q--&gt;R\n</code></pre>' +
        '<pre class="mermaid"><code class="language-mermaid">never drawn\n</code></pre>',
      true,
    );
    const out = document.createElement("div");
    out.innerHTML = withDrawings(body);
    expect(out.querySelector("figure.ivrel-diagram > img")?.getAttribute("src")).toMatch(
      /^data:image\/svg\+xml;charset=utf-8,/,
    );
    expect([...out.querySelectorAll("pre.mermaid")].map((p) => p.textContent)).toEqual([
      "never drawn\n",
    ]);
  });
});

describe("diagrams in the window", () => {
  const asked: Record<string, unknown>[] = [];
  let answer: (args: Record<string, unknown>) => Promise<unknown>;
  const edges = (n: number) =>
    "graph TD\n" +
    Array.from({ length: n }, (_, i) => `  N${i % 50} --&gt; N${(i * 7) % 50}`).join("\n");
  const fences = (...sources: string[]) =>
    article(sources.map((s) => `<pre class="mermaid"><code>${s}\n</code></pre>`).join(""));
  const shown = (a: HTMLElement) =>
    [...a.querySelectorAll("figure.ivrel-diagram")].map((f) =>
      f.querySelector("img")
        ? (f.querySelector("img")?.getAttribute("src")?.slice(0, 18) ?? "")
        : f.querySelector("figcaption")?.textContent,
    );

  beforeEach(() => {
    asked.length = 0;
    answer = async () => '<svg viewBox="0 0 10 10"><style>#x{fill:red}</style><g/></svg>';
    window.__IVREL__ = {
      invoke: (name: string, args: Record<string, unknown> = {}) => {
        expect(name).toBe(DRAW_COMMAND);
        asked.push(args);
        return answer(args);
      },
      transformCallback: () => 0,
      unregisterCallback: () => {},
      setCloseHandler: () => {},
    };
  });
  afterEach(() => {
    delete window.__IVREL__;
  });

  it("asks the host for each drawing, in the page's mode, and never loads mermaid here", async () => {
    const a = fences("graph TD; A--&gt;B", "pie");
    expect(await drawDiagrams(a, true)).toBe(2);
    expect(asked.map((x) => [x.source, x.theme])).toEqual([
      ["graph TD; A-->B", "dark"],
      ["pie", "dark"],
    ]);
    const ids = asked.map((x) => x.id as string);
    expect(new Set(ids).size).toBe(2);
    for (const id of ids) expect(id).toMatch(/^ivrel-diagram-\d+$/);
    expect(shown(a)).toEqual(["data:image/svg+xml", "data:image/svg+xml"]);
    expect(a.querySelector("pre.mermaid, svg, style")).toBeNull();
    expect(calls.render).toEqual([]);
    expect(calls.init).toEqual([]);
    // A change of mode asks again, in the other theme.
    expect(await drawDiagrams(a, false, true)).toBe(2);
    expect(asked.slice(2).map((x) => x.theme)).toEqual(["light", "light"]);
  });

  it("tells a print or an export when the drawings asked for have ended, failed ones too", async () => {
    const held: ((svg: string) => void)[] = [];
    answer = (args) =>
      String(args.source).startsWith("pie")
        ? Promise.reject(new Error("Parse error"))
        : new Promise((resolve) => held.push(resolve));
    const a = fences("graph TD; A--&gt;B", "pie");
    const b = fences("graph TD; C--&gt;D");
    void drawDiagrams(a, true);
    void drawDiagrams(b, true);
    let ended = false;
    const waiting = diagramsDrawn().then(() => (ended = true));
    await vi.waitFor(() => expect(held).toHaveLength(1));
    held[0]!("<svg viewBox='0 0 4 4'/>");
    await vi.waitFor(() => expect(held).toHaveLength(2));
    expect(ended).toBe(false);
    expect(shown(b)).toEqual([undefined]);
    held[1]!("<svg viewBox='0 0 4 4'/>");
    await waiting;
    expect(shown(a)).toEqual(["data:image/svg+xml", "Diagram not drawn: Parse error"]);
    expect(shown(b)).toEqual(["data:image/svg+xml"]);
  });

  it("draws a view's figures again each time the page's mode changes, until stopped", async () => {
    const root = document.documentElement;
    root.setAttribute("data-theme", "dark");
    const a = fences("graph TD; A--&gt;B");
    await drawDiagrams(a, true);
    const stop = redrawInEachMode(a, () => root.getAttribute("data-theme") !== "light");
    root.setAttribute("data-theme", "light");
    await vi.waitFor(() => expect(asked.map((x) => x.theme)).toEqual(["dark", "light"]));
    // Another attribute is no change of mode.
    root.setAttribute("lang", "en");
    root.setAttribute("data-theme", "dark");
    await vi.waitFor(() => expect(asked.map((x) => x.theme)).toEqual(["dark", "light", "dark"]));
    stop();
    root.setAttribute("data-theme", "light");
    // An observer's call would be queued by the next task, and done before this drawing.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(await drawDiagrams(a, false, true)).toBe(1);
    expect(asked.map((x) => x.theme)).toEqual(["dark", "light", "dark", "light"]);
    expect(shown(a)).toEqual(["data:image/svg+xml"]);
    root.removeAttribute("lang");
    root.removeAttribute("data-theme");
  });

  it("draws past the page's own limits up to the window's, and shows the host's reasons", async () => {
    answer = async (args) => {
      if (String(args.source).startsWith("sequenceDiagram"))
        throw "drawing it took longer than 8 seconds";
      if (String(args.source).startsWith("pie")) return { svg: "not text" };
      return "<svg viewBox='0 0 4 4'/>";
    };
    const a = fences(edges(200), edges(OFF_PAGE.links + 1), "sequenceDiagram", "pie");
    expect(await drawDiagrams(a, true)).toBe(4);
    expect(asked.map((x) => String(x.source).split("\n")[0])).toEqual([
      "graph TD",
      "sequenceDiagram",
      "pie",
    ]);
    expect(shown(a)).toEqual([
      "data:image/svg+xml",
      `Diagram not drawn: too large to draw here (${OFF_PAGE.links + 1} links; at most ${OFF_PAGE.links})`,
      "Diagram not drawn: drawing it took longer than 8 seconds",
      "Diagram not drawn: the diagram page answered no drawing",
    ]);
    // A failure keeps its source on show.
    expect(a.querySelectorAll("figure.ivrel-diagram pre > code")[1]?.textContent).toBe(
      "sequenceDiagram",
    );
  });
});
