import { describe, expect, it } from "vitest";
import { DocText } from "./docText";

/** `buffer` after replacing [from, to) of its document by `insert`. */
function edited(buffer: DocText, from: number, to: number, insert: string): DocText {
  return buffer.next(buffer.doc.replace(from, to, DocText.of(insert).doc));
}

describe("DocText", () => {
  it.each([
    ["line feeds", "one\ntwo\n", "one\nTWO\n"],
    ["CRLF throughout, which a save writes again", "one\r\ntwo\r\n", "one\r\nTWO\r\n"],
    ["mixed breaks, which an edit makes line feeds", "one\r\ntwo\n", "one\nTWO\n"],
    ["no break at all", "one two", "one TWO"],
  ])("gives back %s", (_name, text, after) => {
    const start = DocText.of(text);
    expect(start.text()).toBe(text);
    const changed = edited(start, 4, 7, "TWO");
    expect(changed.text()).toBe(after);
    expect(changed.holds(text)).toBe(false);
    expect(changed.holds(after)).toBe(true);
  });

  it("holds its text again once an edit is taken back, breaks and all", () => {
    const text = "a\r\nb\nc";
    const start = DocText.of(text);
    const back = edited(edited(start, 0, 1, "x"), 0, 1, "a");
    expect(back.holds(text)).toBe(true);
    expect(back.text()).toBe(text);
  });

  it("tells an edit from the text it was made from without making its own text", () => {
    const text = "word ".repeat(50_000);
    const start = DocText.of(text);
    const changed = edited(start, 10, 11, "W");
    const sliced = changed.doc.sliceString.bind(changed.doc);
    let made = 0;
    changed.doc.sliceString = (...args) => {
      made++;
      return sliced(...args);
    };
    expect(changed.holds(text)).toBe(false);
    expect(made).toBe(0);
  });

  it("compares with a saved text through the document it was saved from", () => {
    const saved = edited(DocText.of("one"), 0, 3, "two");
    const text = saved.text();
    const later = edited(saved, 3, 3, "!");
    const back = edited(later, 3, 4, "");
    let made = 0;
    const sliced = back.doc.sliceString.bind(back.doc);
    back.doc.sliceString = (...args) => {
      made++;
      return sliced(...args);
    };
    expect(later.holds(text)).toBe(false);
    expect(back.holds(text)).toBe(true);
    expect(made).toBe(0);
  });

  it("takes a buffer that is one already as it is", () => {
    const buffer = DocText.of("x");
    expect(DocText.from(buffer)).toBe(buffer);
    expect(DocText.from("y").text()).toBe("y");
  });
});
