import { describe, expect, it } from "vitest";
import { isMarkdownName, isTextName, TEXT_EXTENSIONS } from "./names";

describe("isTextName and isMarkdownName", () => {
  it.each([
    // name, text, markdown
    ["notes.md", true, true],
    ["NOTES.MD", true, true],
    ["guide.markdown", true, true],
    ["old.mdown", true, true],
    ["todo.txt", true, false],
    ["essay.TEXT", true, false],
    ["README", true, false],
    ["LICENSE", true, false],
    ["notes.md.txt", true, false],
    ["notes.txt.md", true, true],
    ["notes.", false, false],
    [".bashrc", false, false],
    [".hidden.md", true, true],
    ["photo.png", false, false],
    ["archive.md.gz", false, false],
    ["", true, false],
  ])("%j: text %s, markdown %s", (name, text, markdown) => {
    expect(isTextName(name)).toBe(text);
    expect(isMarkdownName(name)).toBe(markdown);
  });

  it.each(TEXT_EXTENSIONS.map((e) => [e.name, e.markdown] as const))(
    "takes the listed extension %j in any case, as Markdown: %s",
    (ext, markdown) => {
      for (const name of [`a.${ext}`, `a.${ext.toUpperCase()}`, `.${ext}`]) {
        expect(isTextName(name)).toBe(true);
        expect(isMarkdownName(name)).toBe(markdown);
      }
      expect(isTextName(`a.${ext}.png`)).toBe(false);
    },
  );
});
