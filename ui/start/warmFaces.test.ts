import { describe, expect, it } from "vitest";
import { viewPreparer } from "../render/prepare";
import { warmFaces } from "./warmFaces";

describe("warmFaces", () => {
  it("lays its sample out inside the page and leaves the page as it was", () => {
    document.body.innerHTML = '<div id="root"><p>kept</p></div>';
    const before = document.body.innerHTML;
    const seen: string[] = [];
    // The sample is in the page, with the document's own classes, when it is laid out.
    const spy = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetHeight")!;
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", {
      configurable: true,
      get(this: HTMLElement) {
        seen.push(
          `${this.className}|${this.isConnected}|${this.querySelectorAll(".doc strong, .doc em, .doc code, .doc pre, .doc h1").length}`,
        );
        return 0;
      },
    });
    try {
      warmFaces();
    } finally {
      Object.defineProperty(HTMLElement.prototype, "offsetHeight", spy);
    }
    expect(seen).toEqual(["doc-stage start-sample|true|6"]);
    expect(document.body.innerHTML).toBe(before);
  });

  it("puts its sample through the document's preparation before laying it out", () => {
    document.body.innerHTML = '<div id="root"></div>';
    const prepared: string[] = [];
    warmFaces(document.body, (container) => {
      expect(container.isConnected).toBe(false);
      prepared.push(container.querySelector("h1")?.textContent ?? "");
      container.querySelector("h1")!.id = "warm";
    });
    expect(prepared).toEqual(["Ag"]);
    expect(document.body.innerHTML).toBe('<div id="root"></div>');
    // The page's own preparation, plain and extended, takes the sample as it is.
    for (const extended of [false, true]) warmFaces(document.body, viewPreparer(extended));
    expect(document.body.innerHTML).toBe('<div id="root"></div>');
  });
});
