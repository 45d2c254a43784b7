// The page's tooltips: where one goes beside its element, and when it goes away.
import { act, fireEvent, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TIP_DELAY_MS, Tooltips, tipPlace } from "./Tooltips";

const VIEW = { width: 1000, height: 600 };
const box = (left: number, top: number, width: number, height: number) => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});

describe("tipPlace", () => {
  it.each([
    [
      "below its element, from its left edge",
      box(100, 50, 30, 20),
      120,
      28,
      { left: 100, top: 76 },
    ],
    // A short tip of a control at the right edge ends where the control does,
    // not 240 pixels away from it.
    ["ending at its element's right edge", box(960, 10, 30, 20), 50, 28, { left: 940, top: 36 }],
    [
      "within the window, when wider than the room left",
      box(960, 10, 30, 20),
      990,
      28,
      { left: 4, top: 36 },
    ],
    [
      "above its element where there is no room below",
      box(100, 560, 30, 20),
      120,
      28,
      { left: 100, top: 526 },
    ],
    ["clear of the left edge", box(0, 50, 20, 20), 60, 28, { left: 4, top: 76 }],
  ])("places a tip %s", (_label, anchor, width, height, place) => {
    expect(tipPlace(anchor, width, height, VIEW)).toEqual(place);
  });

  it("keeps a tip of a control near the right edge beside it", () => {
    const anchor = box(940, 10, 40, 20);
    for (const width of [30, 60, 120, 240, 400]) {
      const { left } = tipPlace(anchor, width, 28, VIEW);
      // It overlaps its control across, and stays in the window.
      expect(left).toBeLessThan(anchor.right);
      expect(left + width).toBeGreaterThan(anchor.left);
      expect(left + width).toBeLessThanOrEqual(VIEW.width - 4);
    }
  });
});

describe("Tooltips", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // jsdom lays nothing out: every element here has a box.
    vi.spyOn(Element.prototype, "getClientRects").mockReturnValue([
      new DOMRect(0, 0, 10, 10),
    ] as unknown as DOMRectList);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function setup() {
    const view = render(
      <div>
        <Tooltips />
        <p id="other">text</p>
        <button type="button" data-tip="Close folder">
          ✕
        </button>
      </div>,
    );
    const button = view.container.querySelector("button")!;
    const tip = () => view.container.querySelector(".tooltip");
    const rest = () =>
      act(() => {
        vi.advanceTimersByTime(TIP_DELAY_MS);
      });
    return { ...view, button, tip, rest };
  }

  it("shows the element's tip after the pause, and hides it when the pointer leaves", () => {
    const { button, tip, rest } = setup();
    fireEvent.pointerOver(button);
    expect(tip()).toBeNull();
    rest();
    expect(tip()?.textContent).toBe("Close folder");
    fireEvent.mouseOut(button, { relatedTarget: document.body });
    expect(tip()).toBeNull();
  });

  const noBox = () =>
    vi.mocked(Element.prototype.getClientRects).mockReturnValue([] as unknown as DOMRectList);

  it.each([
    ["removed", (b: HTMLElement) => b.remove()],
    [
      "hidden",
      (b: HTMLElement) => {
        noBox();
        b.setAttribute("hidden", "");
      },
    ],
    ["left without a tip", (b: HTMLElement) => b.removeAttribute("data-tip")],
  ])("hides the tip of an element %s under the pointer", async (_label, change) => {
    const { button, tip, rest } = setup();
    fireEvent.pointerOver(button);
    rest();
    expect(tip()).not.toBeNull();
    await act(async () => {
      change(button);
      await Promise.resolve();
    });
    expect(tip()).toBeNull();
  });

  it("keeps the tip while the rest of the page changes", async () => {
    const { container, button, tip, rest } = setup();
    fireEvent.pointerOver(button);
    rest();
    await act(async () => {
      container.querySelector("#other")!.textContent = "changed";
      container.querySelector("#other")!.className = "busy";
      await Promise.resolve();
    });
    expect(tip()?.textContent).toBe("Close folder");
  });

  it("shows no tip for an element removed before the pause ends", () => {
    const { button, tip, rest } = setup();
    fireEvent.pointerOver(button);
    button.remove();
    rest();
    expect(tip()).toBeNull();
  });
});
