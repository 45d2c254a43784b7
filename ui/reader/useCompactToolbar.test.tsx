import { render } from "@testing-library/preact";
import { useRef } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCompactToolbar } from "./useCompactToolbar";

/** The observers made, each with the callback the test calls as a resize report. */
const observers: (() => void)[] = [];

class FakeResizeObserver {
  constructor(private readonly report: () => void) {
    observers.push(() => this.report());
  }
  observe(): void {}
  disconnect(): void {}
}

function Bar({ label = "Open" }: { label?: string }) {
  const ref = useRef<HTMLElement>(null);
  useCompactToolbar(ref);
  return (
    <header ref={ref}>
      <button>{label}</button>
    </header>
  );
}

/** The bar's width, and the width its labels need. */
const box = { width: 800, needed: 1000 };

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  observers.length = 0;
});

describe("useCompactToolbar", () => {
  it("hides the labels that do not fit, and measures again only at a new width or content", () => {
    vi.stubGlobal("ResizeObserver", FakeResizeObserver);
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => box.width);
    vi.spyOn(HTMLElement.prototype, "scrollWidth", "get").mockImplementation(() =>
      Math.max(box.width, box.needed),
    );
    const { container, rerender } = render(<Bar />);
    const bar = container.querySelector("header")!;
    expect(bar.getAttribute("data-compact")).toBe("true");

    // The observer's first report, at the width just measured, touches nothing
    // (measuring shows the labels for a moment and has the bar painted again).
    const changes: string[] = [];
    new MutationObserver((records) => {
      for (const r of records) changes.push(String(r.attributeName));
    }).observe(bar, { attributes: true });
    const report = observers.at(-1)!;
    report();
    // Nor does a render that leaves the toolbar as it was.
    rerender(<Bar />);
    observers.at(-1)!();
    box.width = 1200;
    report();
    return Promise.resolve()
      .then(() => {
        expect(bar.hasAttribute("data-compact")).toBe(false);
        expect(changes).toEqual(["data-compact"]);
        // New content at the same width is measured again.
        box.needed = 1500;
        rerender(<Bar label="Open file…" />);
      })
      .then(() => {
        expect(bar.getAttribute("data-compact")).toBe("true");
        expect(changes).toEqual(["data-compact", "data-compact"]);
      });
  });
});
