import { describe, expect, it } from "vitest";
import { showProgress } from "./paneProgress";

function bar(): HTMLElement {
  const element = document.createElement("div");
  element.appendChild(document.createElement("div"));
  return element;
}

describe("showProgress", () => {
  it.each([
    [0.25, { on: "true", pending: null, now: "25", transform: "scaleX(0.2500)" }],
    [0.999, { on: "true", pending: null, now: "100", transform: "scaleX(0.9990)" }],
    ["pending" as const, { on: "true", pending: "true", now: null, transform: "" }],
    [1, { on: null, pending: null, now: null, transform: "" }],
    [null, { on: null, pending: null, now: null, transform: "" }],
  ])("%s → %j", (progress, shown) => {
    const element = bar();
    // From a state that shows something else, so that every attribute is set or cleared.
    showProgress(element, progress === 0.25 ? "pending" : 0.5);
    showProgress(element, progress);
    expect({
      on: element.getAttribute("data-on"),
      pending: element.getAttribute("data-pending"),
      now: element.getAttribute("aria-valuenow"),
      transform: (element.firstElementChild as HTMLElement).style.transform,
    }).toEqual(shown);
  });

  it("goes on unseen while the reader stays far above the end of what is in", () => {
    const pane = document.createElement("main");
    const element = bar();
    pane.append(element);
    const box = { top: 0, height: 5000 };
    Object.defineProperty(pane, "scrollHeight", { get: () => box.height });
    Object.defineProperty(pane, "clientHeight", { get: () => 1000 });
    Object.defineProperty(pane, "scrollTop", { get: () => box.top });
    const quiet = () => element.hasAttribute("data-quiet");
    // Each step: the reader's offset, the height of what is in after a slice,
    // the share, and whether the bar is then quiet.
    const steps: [number, number, number | "pending" | null, boolean][] = [
      [0, 5000, 0.1, true],
      [0, 8000, 0.2, true],
      // Within a screen of where the last slice ended: shown, though more came in below.
      [6500, 12000, 0.3, false],
      // And shown until all is in, however far the end runs ahead.
      [6500, 20000, 0.4, false],
      [6500, 25000, 1, false],
      // The next document starts quiet again, unless it ends within a screen.
      [0, 5000, 0.1, true],
      [0, 5000, null, false],
      [0, 1500, 0.5, false],
      [0, 1500, null, false],
      [0, 9000, "pending", false],
      [0, 9000, 0.2, true],
    ];
    for (const [top, height, share, expected] of steps) {
      box.top = top;
      box.height = height;
      showProgress(element, share);
      expect(quiet(), `${share} at ${top} of ${height}`).toBe(expected);
    }
    expect(element.getAttribute("aria-valuenow")).toBe("20");
  });
});
