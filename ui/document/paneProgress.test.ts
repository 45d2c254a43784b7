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
});
