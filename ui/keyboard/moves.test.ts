import { describe, expect, it } from "vitest";
import { HeadingMoves, scrollDistance, scrollMove, type MovingPane } from "./moves";

/**
 * A pane over a document `height` tall, `view` of it in sight, with
 * headings ("h2 Install") at offsets from its top.
 */
function fakePane(headings: readonly [string, number][], view = 500, height = 3000) {
  const els = headings.map(([name]) => {
    const [tag, text] = name.split(" ");
    const el = document.createElement(tag!);
    el.textContent = text!;
    return el;
  });
  const at = new Map(els.map((el, i) => [el as Element, headings[i]![1]]));
  let top = 0;
  const clamp = (y: number) => Math.max(0, Math.min(height - view, y));
  const pane: MovingPane = {
    scrollBy: (d) => void (top = clamp(top + d)),
    scrollTo: (t) => void (top = clamp(typeof t === "number" ? t : at.get(t)!)),
    scrollToEnd: () => void (top = clamp(height)),
    scrollTop: () => top,
    viewHeight: () => view,
    lineHeight: () => 20,
    headings: () =>
      els.map((el) => ({ level: Number(el.localName.slice(1)), id: el.textContent! })),
    headingElement: (i) => els[i] ?? null,
    headingTop: (i) => at.get(els[i]!)! - top,
  };
  /** The heading at the pane's top, or where the pane is. */
  const where = () => els.find((el) => at.get(el) === top)?.textContent ?? top;
  return { pane, where, scrollTo: (y: number) => void (top = clamp(y)) };
}

const DOC: [string, number][] = [
  ["h1 Guide", 20],
  ["h2 Install", 400],
  ["h3 Linux", 800],
  ["h3 macOS", 1200],
  ["h2 Use", 1600],
  ["h3 Daily", 2000],
  ["h2 Links", 2400],
  ["h3 Notes", 2700],
];

describe("HeadingMoves", () => {
  it.each([
    // from (pane offset), keys, where each leaves the pane
    [0, ["nextHeading", "nextHeading", "nextHeading"], ["Guide", "Install", "Linux"]],
    [800, ["nextSection", "nextSection", "nextSection"], ["macOS", "Use", "Links"]],
    [2400, ["previousSection", "previousHeading", "previousSection"], ["Use", "macOS", "Linux"]],
    // Under a heading, previous goes to the top of its own section.
    [1700, ["previousHeading"], ["Use"]],
    [1700, ["previousSection"], ["Use"]],
    [1700, ["nextSection"], ["Links"]],
    // Above the first heading, a section is of any level.
    [0, ["nextSection"], ["Guide"]],
    [0, ["previousHeading"], [0]],
    // Nothing as high as the h1 follows it.
    [20, ["nextSection"], ["Guide"]],
  ] as const)("from %d, %j goes to %j", (from, keys, stops) => {
    const p = fakePane(DOC);
    p.scrollTo(from);
    const moves = new HeadingMoves(p.pane);
    expect(keys.map((k) => (moves.move(k), p.where()))).toEqual(stops);
  });

  it("goes on past headings the end of the document keeps from the top, and back", () => {
    const p = fakePane(DOC);
    const moves = new HeadingMoves(p.pane);
    p.scrollTo(2400);
    // Notes (2700) cannot come up to the top: the pane stops at 2500.
    expect(moves.move("nextHeading")).toBe(true);
    expect(p.pane.scrollTop()).toBe(2500);
    expect(moves.move("nextHeading")).toBe(false);
    expect(moves.move("previousHeading")).toBe(true);
    expect(p.where()).toBe("Links");
  });

  it("finds nothing in a document without headings", () => {
    const p = fakePane([]);
    expect(new HeadingMoves(p.pane).move("nextHeading")).toBe(false);
    expect(p.pane.scrollTop()).toBe(0);
  });
});

describe("scrollDistance", () => {
  it.each([
    ["lineDown", 20],
    ["lineUp", -20],
    ["pageDown", 460],
    ["pageUp", -460],
    ["halfDown", 250],
    ["halfUp", -250],
  ] as const)("%s scrolls %d in a view of 500 with lines of 20", (move, distance) => {
    expect(scrollDistance(move, 500, 20)).toBe(distance);
  });

  it("pages by a line at least in a view shorter than two", () => {
    expect(scrollDistance("pageDown", 30, 20)).toBe(20);
  });

  it("moves the pane by it", () => {
    const p = fakePane(DOC);
    scrollMove(p.pane, "pageDown");
    scrollMove(p.pane, "lineUp");
    expect(p.pane.scrollTop()).toBe(440);
  });
});
