import { describe, expect, it } from "vitest";
import { BLOCK_COST, CodeColours, plainBlocks, type CodeToColour } from "./codeColours";

/** A part laid out: a block of code of each of `texts` in `lang`. */
function part(texts: readonly string[], lang = "js"): HTMLElement {
  const root = document.createElement("div");
  for (const text of texts) {
    const pre = document.createElement("pre");
    const code = document.createElement("code");
    code.className = `language-${lang}`;
    code.textContent = `${text}\n`;
    pre.append(code);
    root.append(pre);
  }
  return root;
}

/** A colourer that wraps each block's text in a keyword span, what it was asked and its answers. */
function colourer(answer: "colours" | "fails" = "colours") {
  const asked: CodeToColour[][] = [];
  const answers: Promise<unknown>[] = [];
  const colour = (blocks: readonly CodeToColour[]) => {
    asked.push([...blocks]);
    const html = blocks.map(
      (b) => `<span class="hljs-keyword">${b.text.replace(/\n$/, "")}</span>\n`,
    );
    const reply = Promise.resolve(answer === "fails" ? null : html);
    answers.push(reply);
    return reply;
  };
  return { asked, answers, colour };
}

/**
 * Colours `root` as part `key`: with `expect` "colours", until its colours
 * are in; else until every answer asked for has come and been dealt with.
 */
async function coloured(
  colours: CodeColours,
  key: number,
  root: HTMLElement,
  { expect: outcome = "colours", still = true, answers = [] as Promise<unknown>[] } = {},
) {
  if (outcome === "colours") {
    await new Promise<void>((done) => colours.colour(key, root, () => still, done));
    return;
  }
  colours.colour(
    key,
    root,
    () => still,
    () => {},
  );
  await Promise.all(answers);
  await new Promise((go) => setTimeout(go, 0));
}

const keywords = (root: HTMLElement) => root.querySelectorAll(".hljs-keyword").length;

describe("a document's code coloured part by part", () => {
  it("colours a part's blocks once, and a part laid out again at once from what it had", async () => {
    const { asked, colour } = colourer();
    const colours = new CodeColours(colour);
    const first = part(["let a", "let b"]);
    await coloured(colours, 3, first);
    expect(keywords(first)).toBe(2);
    const again = part(["let a", "let b"]);
    await coloured(colours, 3, again);
    expect(keywords(again)).toBe(2);
    expect(asked).toHaveLength(1);
  });

  it("stops at its budget for the whole document, the blocks past it left plain", async () => {
    const { asked, answers, colour } = colourer();
    const text = "x".repeat(100);
    // Room for three blocks in all.
    const colours = new CodeColours(colour, 3 * (text.length + 1 + BLOCK_COST));
    const one = part([text, text]);
    const two = part([text, text]);
    const three = part([text]);
    await coloured(colours, 0, one);
    await coloured(colours, 1, two);
    await coloured(colours, 2, three, { expect: "nothing", answers });
    expect([keywords(one), keywords(two), keywords(three)]).toEqual([2, 1, 0]);
    expect(asked.map((blocks) => blocks.length)).toEqual([2, 1]);
  });

  it("leaves a part no longer shown alone, and asks again after a failed answer", async () => {
    const shown = colourer();
    const colours = new CodeColours(shown.colour);
    const gone = part(["let a"]);
    await coloured(colours, 0, gone, { expect: "nothing", still: false, answers: shown.answers });
    expect(keywords(gone)).toBe(0);
    const failing = colourer("fails");
    const unlucky = new CodeColours(failing.colour);
    const root = part(["let a"]);
    await coloured(unlucky, 0, root, { expect: "nothing", answers: failing.answers });
    await coloured(unlucky, 0, root, { expect: "nothing", answers: failing.answers });
    expect(failing.asked).toHaveLength(2);
    expect(keywords(root)).toBe(0);
  });

  it("passes over diagrams, formulas, blocks with no language and blocks already coloured", () => {
    const root = part(["graph TD"], "mermaid");
    root.append(part(["x^2"], "math"), part(["let a"]));
    root.insertAdjacentHTML("beforeend", "<pre><code>plain</code></pre>");
    root.insertAdjacentHTML(
      "beforeend",
      '<pre><code class="language-js"><span class="hljs-keyword">let</span></code></pre>',
    );
    expect(plainBlocks(root).map((b) => b.lang)).toEqual(["js"]);
  });
});
