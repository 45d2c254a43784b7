import { fireEvent, render } from "@testing-library/preact";
import { useRef, useState } from "preact/hooks";
import { describe, expect, it } from "vitest";
import { withLineEndingsOf } from "../text/lineEndings";
import { areaForm, historyKey, useEditor } from "./useEditor";

/** An editor over `initial` whose owner keeps the text as the window does (CRLF kept). */
function Harness({
  initial,
  outside,
}: {
  initial: string;
  outside?: { set?: (t: string) => void };
}) {
  const [text, setText] = useState(initial);
  if (outside) outside.set = setText;
  const ref = useRef<HTMLTextAreaElement>(null);
  const bind = useEditor(ref, text, (value) => setText(withLineEndingsOf(initial, value)));
  return <textarea ref={ref} onInput={bind.onInput} onKeyDown={bind.onKeyDown} />;
}

/** Counts the script's writes of the area's value. */
function countWrites(area: HTMLTextAreaElement): () => number {
  let writes = 0;
  const own = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!;
  Object.defineProperty(area, "value", {
    get: () => own.get!.call(area) as string,
    set: (v: string) => {
      writes++;
      own.set!.call(area, v);
    },
  });
  return () => writes;
}

const area = () => document.querySelector("textarea")!;

describe("useEditor", () => {
  it("shows the text with bare line feeds, focused, and never writes back its own input", () => {
    render(<Harness initial={"a\r\nb\r\n"} />);
    expect(area().value).toBe("a\nb\n");
    expect(document.activeElement).toBe(area());
    const writes = countWrites(area());
    // The owner turns the input back into CRLF; the area is left alone (its undo stack with it).
    fireEvent.input(area(), { target: { value: "a\nbc\n" } });
    // (The event sets the value through the prototype's own setter, so only the editor's writes count.)
    expect(writes()).toBe(0);
    expect(area().value).toBe("a\nbc\n");
  });

  it("takes a change made from outside, keeping the caret where it was", () => {
    const outside: { set?: (t: string) => void } = {};
    render(<Harness initial="one two" outside={outside} />);
    area().setSelectionRange(3, 3);
    fireEvent.input(area(), { target: { value: "one two" } });
    outside.set!("ONE TWO THREE");
    return Promise.resolve().then(() => {
      expect(area().value).toBe("ONE TWO THREE");
      expect(area().selectionStart).toBe(3);
    });
  });

  it.each([
    ["Tab indents the caret's place", "ab", 1, 1, false, "Tab", "a\tb"],
    ["Shift+Tab outdents the selected lines", "\ta\n\tb", 0, 5, true, "Tab", "a\nb"],
    // As WebKitGTK names Shift+Tab (ISO_Left_Tab) on some keymaps.
    ["an unidentified Shift+Tab outdents too", "\ta\n\tb", 0, 5, true, "Unidentified", "a\nb"],
  ])("%s", (_name, text, start, end, shift, key, after) => {
    render(<Harness initial={text} />);
    area().setSelectionRange(start, end);
    const kept = fireEvent.keyDown(area(), { key, code: "Tab", shiftKey: shift });
    expect(kept).toBe(false);
    expect(area().value).toBe(after);
  });

  it("lets Tab leave after Esc, and indents again after any other key", () => {
    render(<Harness initial="ab" />);
    fireEvent.keyDown(area(), { key: "Escape" });
    expect(fireEvent.keyDown(area(), { key: "Tab" })).toBe(true);
    expect(area().value).toBe("ab");
    fireEvent.keyDown(area(), { key: "Escape" });
    fireEvent.keyDown(area(), { key: "x" });
    expect(fireEvent.keyDown(area(), { key: "Tab" })).toBe(false);
  });

  it.each([
    [{ key: "z", ctrlKey: true }, "undo"],
    [{ key: "z", metaKey: true }, "undo"],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    [{ key: "y", ctrlKey: true }, "redo"],
    [{ key: "y", ctrlKey: true, shiftKey: true }, null],
    [{ key: "z", ctrlKey: true, altKey: true }, null],
    [{ key: "z" }, null],
  ])("%j is %s", (press, command) => {
    expect(
      historyKey({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...press }),
    ).toBe(command);
  });

  it("reads CRLF and lone CR as line feeds", () => {
    expect(areaForm("a\r\nb\rc\n")).toBe("a\nb\nc\n");
  });
});
