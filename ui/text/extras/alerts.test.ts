import { describe, expect, it } from "vitest";
import { renderExtended } from "./extended";

/** What `text` renders as: each alert as [kind, title, its text], each quote as ["quote", its text]. */
async function shapes(text: string): Promise<string[][]> {
  const box = document.createElement("div");
  box.innerHTML = (await renderExtended(text)).html;
  const squash = (s: string | null | undefined) => (s ?? "").replace(/\s+/g, " ").trim();
  return [...box.querySelectorAll("div.markdown-alert, blockquote")].map((e) => {
    if (e.localName === "blockquote") return ["quote", squash(e.textContent)];
    const title = e.querySelector(":scope > p.markdown-alert-title");
    const kind = [...e.classList]
      .find((c) => c !== "markdown-alert")!
      .replace("markdown-alert-", "");
    const body = [...e.children].filter((c) => c !== title).map((c) => c.textContent);
    return [kind, squash(title?.textContent), squash(body.join(" "))];
  });
}

describe("alerts", () => {
  it.each([
    ["the marker in capitals", "> [!NOTE]\n> Read this.\n", ["note", "Note", "Read this."]],
    ["the marker in any case", "> [!Note]\n> Read this.\n", ["note", "Note", "Read this."]],
    [
      "the marker in small letters",
      "> [!important]\n> Read this.\n",
      ["important", "Important", "Read this."],
    ],
    ["a hard break after the marker", "> [!TIP]  \n> Try this.\n", ["tip", "Tip", "Try this."]],
    ["spaces after the marker", "> [!WARNING]   \n> Mind.\n", ["warning", "Warning", "Mind."]],
    [
      "blocks after the marker",
      "> [!CAUTION]\n>\n> One.\n>\n> - two\n",
      ["caution", "Caution", "One. two"],
    ],
    ["more lines of text", "> [!note]\n> one\n> two\n", ["note", "Note", "one two"]],
  ])("makes a quote with %s an alert", async (_name, text, alert) => {
    expect(await shapes(text)).toEqual([alert]);
  });

  it.each([
    ["text on the marker's line", "> [!NOTE] Same line.\n> More.\n", "[!NOTE] Same line. More."],
    ["an escaped marker", "> \\[!TIP]\n> Text.\n", "[!TIP] Text."],
    ["the marker and nothing else", "> [!NOTE]\n", "[!NOTE]"],
    ["an unknown kind", "> [!TODO]\n> Text.\n", "[!TODO] Text."],
    ["something before the marker", "> See [!NOTE]\n> Text.\n", "See [!NOTE] Text."],
  ])("keeps a quote with %s a quote", async (_name, text, quote) => {
    expect(await shapes(text)).toEqual([["quote", quote]]);
  });

  it.each([
    ["a list item", "- item\n\n  > [!NOTE]\n  > Inside.\n"],
    ["another quote", "> outer\n>\n> > [!NOTE]\n> > Inside.\n"],
  ])("keeps a quote in %s a quote", async (_name, text) => {
    const found = await shapes(text);
    expect(found.some(([kind]) => kind !== "quote")).toBe(false);
    expect(found.at(-1)).toEqual(["quote", "[!NOTE] Inside."]);
  });
});
