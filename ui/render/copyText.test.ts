import { afterEach, describe, expect, it } from "vitest";
import { copyExactText, exactText } from "./copyText";
import { chunkBlock } from "./textChunks";

/** A preformatted block of pieces, the first two going on with one line, in the page. */
function piecesInPage(): { pre: HTMLElement; text: string } {
  const pieces = ["one long li", "ne that goes ", "on\n", "next line\n"];
  const pre = document.createElement("pre");
  pieces.forEach((p, i) => pre.appendChild(chunkBlock(p, i < 2)));
  const before = document.createElement("p");
  before.textContent = "outside";
  document.body.replaceChildren(before, pre);
  return { pre, text: pieces.join("") };
}

function select(range: Range): void {
  const selection = window.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
}

function copy(): { text: string | null; prevented: boolean } {
  let text: string | null = null;
  let prevented = false;
  copyExactText({
    clipboardData: { setData: (_: string, t: string) => (text = t) } as unknown as DataTransfer,
    preventDefault: () => (prevented = true),
  });
  return { text, prevented };
}

afterEach(() => {
  window.getSelection()?.removeAllRanges();
  document.body.replaceChildren();
});

describe("copying text that went in by pieces", () => {
  it("copies a selection across pieces of one line as exactly the text", () => {
    const { pre } = piecesInPage();
    const range = document.createRange();
    range.setStart(pre.children[0]!.firstChild!, 4);
    range.setEnd(pre.children[3]!.firstChild!, 4);
    select(range);
    expect(copy()).toEqual({ text: "long line that goes on\nnext", prevented: true });
  });

  it("copies the whole block, also when the selection reaches past its end", () => {
    const { pre, text } = piecesInPage();
    const range = document.createRange();
    range.selectNodeContents(pre);
    expect(exactText(range)).toBe(text);
    range.setEndAfter(pre);
    range.setEnd(document.body, document.body.childNodes.length);
    expect(exactText(range)).toBe(text);
  });

  it("leaves a selection with text outside the block, or in no such block, to the page", () => {
    const { pre } = piecesInPage();
    const range = document.createRange();
    range.setStart(document.body.firstChild!.firstChild!, 2);
    range.setEnd(pre.children[1]!.firstChild!, 3);
    expect(exactText(range)).toBeNull();
    select(range);
    expect(copy()).toEqual({ text: null, prevented: false });

    // Pieces that each end a line copy right as they are.
    pre.querySelectorAll("[data-cont]").forEach((p) => p.removeAttribute("data-cont"));
    range.selectNodeContents(pre);
    expect(exactText(range)).toBeNull();
  });
});
