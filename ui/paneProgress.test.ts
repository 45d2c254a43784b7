import { describe, expect, it } from "vitest";
import { showProgress } from "./paneProgress";

function bar(): HTMLElement {
  const element = document.createElement("div");
  element.appendChild(document.createElement("div"));
  return element;
}

describe("showProgress", () => {
  it.each([
    [0.25, { on: "true", pending: null, now: "25", width: "25%" }],
    [0.999, { on: "true", pending: null, now: "100", width: "99.9%" }],
    ["pending" as const, { on: "true", pending: "true", now: null, width: "" }],
    [1, { on: null, pending: null, now: null, width: "" }],
    [null, { on: null, pending: null, now: null, width: "" }],
  ])("%s → %j", (progress, shown) => {
    const element = bar();
    // From a state that shows something else, so that every attribute is set or cleared.
    showProgress(element, progress === 0.25 ? "pending" : 0.5);
    showProgress(element, progress);
    expect({
      on: element.getAttribute("data-on"),
      pending: element.getAttribute("data-pending"),
      now: element.getAttribute("aria-valuenow"),
      width: (element.firstElementChild as HTMLElement).style.width,
    }).toEqual(shown);
  });
});
