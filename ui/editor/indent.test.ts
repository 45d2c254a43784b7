import { describe, expect, it } from "vitest";
import { indentEdit } from "./indent";

/** Applies the edit for `text` with the selection marked by "[" and "]" (a caret by "|"). */
function tab(marked: string, outdent = false): string | null {
  const caret = marked.indexOf("|");
  const start = caret >= 0 ? caret : marked.indexOf("[");
  const text = marked.replace(/[|[\]]/g, "");
  const end = caret >= 0 ? caret : marked.indexOf("]") - 1;
  const edit = indentEdit(text, start, end, outdent);
  if (!edit) return null;
  const out = text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
  if (edit.selStart === edit.selEnd)
    return out.slice(0, edit.selStart) + "|" + out.slice(edit.selStart);
  return (
    out.slice(0, edit.selStart) +
    "[" +
    out.slice(edit.selStart, edit.selEnd) +
    "]" +
    out.slice(edit.selEnd)
  );
}

describe("indentEdit", () => {
  it.each([
    ["a caret inserts a tab", "ab|c", false, "ab\t|c"],
    ["a selection within a line indents the line", "a[b]c\nd", false, "\ta[b]c\nd"],
    ["every selected line indents", "[a\nb\nc]", false, "[\ta\n\tb\n\tc]"],
    ["a selection ending at a line start leaves that line", "[a\n]b", false, "[\ta\n]b"],
    ["empty lines indent too", "[a\n\nb]", false, "[\ta\n\t\n\tb]"],
    ["outdent takes one tab", "\t\ta|", true, "\ta|"],
    ["outdent takes up to four spaces", "      a|", true, "  a|"],
    ["outdent of selected lines", "[\ta\n  b\nc]", true, "[a\nb\nc]"],
    ["the caret never goes before its line", "x\n\t|a", true, "x\n|a"],
    ["outdent mid-line keeps the caret on its text", "  ab|c", true, "ab|c"],
  ])("%s", (_name, before, outdent, after) => {
    expect(tab(before, outdent)).toBe(after);
  });

  it("answers null when an outdent changes nothing", () => {
    expect(tab("ab|c", true)).toBeNull();
    expect(tab("[a\nb]", true)).toBeNull();
  });
});
