import { fireEvent, waitFor } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { FakeSource } from "../testing/fakeSource";
import { open, q, qa, settle, setup, status } from "../testing/readerHarness";

/** Presses `key` (no modifier) on what has the focus, as the page gets it. */
const press = (key: string, shift = false) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key, shiftKey: shift });

const helpHeadings = () => qa(".help h3").map((h) => h.textContent);

describe("single keys in the reader window", () => {
  it("show the shortcuts with their own heading, where a checkbox turns them off, remembered", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/a.md", "# A\n\ntext\n"));
    press("?", true);
    await settle();
    expect(helpHeadings()).toContain("Single-Key Navigation");
    const box = q<HTMLInputElement>('.help input[aria-label="Single-Key Navigation"]')!;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    await settle();
    expect(localStorage.getItem("ivrel:singleKeys")).toBe("false");
    expect(status()).toEqual(["Single-key navigation off.", "info"]);
    press("Escape");
    await settle();
    expect(q(".help")).toBeNull();
    // Off: ? is nobody's now.
    const key = press("?", true);
    await settle();
    expect(q(".help")).toBeNull();
    expect(key).toBe(true);
  });

  it("start off where they were turned off", async () => {
    localStorage.setItem("ivrel:singleKeys", "false");
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/a.md", "# A\n"));
    press("?", true);
    await settle();
    expect(q(".help")).toBeNull();
  });

  it("leave a field its letters, and take none from the find field", async () => {
    const fs = new FakeSource();
    setup(fs);
    await open(fs, fs.add("/d/a.md", "alpha beta alpha\n"));
    press("/");
    await waitFor(() => expect(document.activeElement?.className).toBe("find-field"));
    // Not prevented: the field types it.
    expect(press("?", true)).toBe(true);
    expect(press("t")).toBe(true);
    await settle();
    expect(q(".help")).toBeNull();
  });
});
