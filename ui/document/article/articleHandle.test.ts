import { describe, expect, it } from "vitest";
import type { EditorSurface } from "../editor/surface";
import { ArticleHandle } from "./articleHandle";

function shownArticle(html: string) {
  const pane = document.createElement("main");
  pane.className = "pane";
  const article = document.createElement("article");
  article.innerHTML = html;
  pane.append(article);
  document.body.replaceChildren(pane);
  const handle = new ArticleHandle();
  handle.attach(pane, article, "rendered");
  return { pane, article, handle };
}

/** Gives each element a top edge, as layout would. */
function placeTops(tops: Map<Element, number>) {
  for (const [el, top] of tops) {
    el.getBoundingClientRect = () => ({ top }) as DOMRect;
  }
}

describe("ArticleHandle", () => {
  it("answers nothing while nothing is shown", async () => {
    const handle = new ArticleHandle();
    expect(handle.showing()).toBeNull();
    expect(handle.scrollTop()).toBe(0);
    expect(handle.headingAtTop()).toBeNull();
    expect(handle.searchText()).toBe("");
    expect(handle.rangeAt(0, 1)).toBeNull();
    expect(handle.byId("x")).toBeNull();
    await handle.settled();
  });

  it("gives the shown text, blocks apart, and ranges over it across elements", () => {
    const { handle } = shownArticle("<h1>Title</h1><p>one <em>two</em> three</p>");
    const text = handle.searchText();
    expect(text).toBe("Title\none two three");
    const live = (r: StaticRange | null) => {
      const range = document.createRange();
      range.setStart(r!.startContainer, r!.startOffset);
      range.setEnd(r!.endContainer, r!.endOffset);
      return range;
    };
    expect(live(handle.rangeAt(text.indexOf("e two t"), text.indexOf("hree"))).toString()).toBe(
      "e two t",
    );
    // A range ending exactly at a node boundary ends in the earlier node.
    const title = handle.rangeAt(0, 5)!;
    expect(live(title).toString()).toBe("Title");
    expect(title.endContainer.textContent).toBe("Title");
  });

  it("finds the heading at the top of the pane as the pane scrolls", () => {
    const { pane, article, handle } = shownArticle(
      "<h1>A</h1><p>x</p><h2>B</h2><p>y</p><h2>C</h2>",
    );
    const [a, b, c] = [...article.querySelectorAll("h1, h2")];
    const tops = (offset: number) =>
      placeTops(
        new Map<Element, number>([
          [pane, 100],
          [a!, 100 - offset],
          [b!, 400 - offset],
          [c!, 900 - offset],
        ]),
      );
    tops(0);
    expect(handle.headingAtTop()).toBe(0);
    tops(295);
    expect(handle.headingAtTop()).toBe(1);
    tops(1000);
    expect(handle.headingAtTop()).toBe(2);
    // Above the first heading: that one while it is in sight, else none.
    const below = (first: number) => {
      placeTops(
        new Map<Element, number>([
          [a!, first],
          [b!, first + 300],
          [c!, first + 800],
        ]),
      );
      pane.getBoundingClientRect = () => ({ top: 100, bottom: 600 }) as DOMRect;
    };
    below(150);
    expect(handle.headingAtTop()).toBe(0);
    below(650);
    expect(handle.headingAtTop()).toBeNull();
    expect(handle.headings().map((h) => h.level)).toEqual([1, 2, 2]);
    expect(handle.headingElement(1)).toBe(b);
  });

  it("scrolls the pane to an offset or to an element of the shown content only", () => {
    const { pane, article, handle } = shownArticle("<h2 id='b'>B</h2>");
    const b = handle.byId("b")!;
    placeTops(
      new Map<Element, number>([
        [pane, 100],
        [b, 640],
      ]),
    );
    handle.scrollTo(b);
    expect(pane.scrollTop).toBe(540);
    handle.scrollTo(12);
    expect(pane.scrollTop).toBe(12);
    handle.scrollTo(document.body);
    expect(pane.scrollTop).toBe(12);
    expect(article.contains(b)).toBe(true);
  });

  it("holds settled() until an insertion completes, and tells its listeners", async () => {
    const { handle } = shownArticle("<p>x</p>");
    let heard = 0;
    const stop = handle.onInserted(() => heard++);
    handle.inserting();
    let settled = false;
    const waiting = handle.settled().then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    handle.inserted();
    await waiting;
    expect(settled).toBe(true);
    expect(heard).toBe(1);
    stop();
    handle.inserted();
    expect(heard).toBe(1);
  });

  it("keeps the editor's text out of the node text, hands out the editor and scrolls its lines", () => {
    const pane = document.createElement("main");
    const root = document.createElement("div");
    root.textContent = "typed";
    const lines = document.createElement("div");
    root.append(lines);
    pane.append(root);
    const selected: string[] = [];
    const surface = {
      scroller: lines,
      selectAll: () => selected.push("all"),
    } as unknown as EditorSurface;
    const handle = new ArticleHandle();
    handle.attach(pane, root, "editor", surface);
    expect(handle.editor()).toBe(surface);
    expect(handle.searchText()).toBe("");
    lines.scrollTop = 40;
    expect(handle.scrollTop()).toBe(40);
    expect(handle.selectAll()).toBe(true);
    expect(selected).toEqual(["all"]);
    // The editor still loading: nothing to hand out, and Select All selects nothing.
    handle.attach(pane, root, "editor");
    expect(handle.editor()).toBeNull();
    expect(handle.selectAll()).toBe(false);
    handle.attach(pane, null, "raw");
    expect(handle.showing()).toBeNull();
    expect(handle.editor()).toBeNull();
  });

  it("lists what is in sight of the pane, at least in part, in document order", () => {
    const { pane, article, handle } = shownArticle(
      '<p><a id="above" href="#a">a</a> <a id="top" href="#b">b</a></p>' +
        '<p><a id="mid" href="#c">c</a><a id="none" href="#d"></a></p>' +
        '<p><a id="bottom" href="#e">e</a> <a id="below" href="#f">f</a></p>',
    );
    const box = (top: number, height: number) =>
      ({
        top,
        bottom: top + height,
        left: 10,
        right: height ? 60 : 10,
        width: height ? 50 : 0,
        height,
      }) as DOMRect;
    const rects: Record<string, DOMRect> = {
      above: box(70, 20),
      top: box(90, 20),
      mid: box(300, 20),
      none: box(320, 0),
      bottom: box(590, 20),
      below: box(600, 20),
    };
    pane.getBoundingClientRect = () => ({ ...box(100, 500), left: 0, right: 800 }) as DOMRect;
    for (const a of article.querySelectorAll("a")) a.getBoundingClientRect = () => rects[a.id]!;
    expect(handle.inSight("a[href]").map((a) => a.id)).toEqual(["top", "mid", "bottom"]);
    handle.attach(pane, article, "editor");
    expect(handle.inSight("a[href]")).toEqual([]);
  });

  it("hears the raw text scroll itself, and the pane once the article is back", () => {
    const pane = document.createElement("main");
    const pre = document.createElement("pre");
    const article = document.createElement("article");
    pane.append(pre, article);
    const handle = new ArticleHandle();
    let heard = 0;
    handle.onScroll(() => heard++);
    handle.attach(pane, pre, "raw");
    pre.dispatchEvent(new Event("scroll"));
    pane.dispatchEvent(new Event("scroll"));
    expect(heard).toBe(2);
    handle.attach(pane, article, "rendered");
    pre.dispatchEvent(new Event("scroll"));
    expect(heard).toBe(2);
    pane.dispatchEvent(new Event("scroll"));
    expect(heard).toBe(3);
  });
});
