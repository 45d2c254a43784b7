import { afterEach, describe, expect, it } from "vitest";
import { focusPlace } from "./focusPlace";

// A window in small: toolbar, tree, document (article, raw text, find bar,
// editor), outline, and the kinds of editable things a field can be.
const PAGE = `
  <header class="toolbar"><button id="tool">Raw</button></header>
  <aside class="tree"><ul role="tree"><li id="entry" role="treeitem" tabindex="0">a.md</li></ul></aside>
  <main class="pane" id="pane" tabindex="-1">
    <div class="pane-dock"><div class="find-bar"><input id="find" type="text"><button id="next">↓</button></div></div>
    <article class="doc" id="article">
      <h2 id="heading" tabindex="-1">Heading</h2>
      <p><a id="link" href="#x">link</a></p>
      <details><summary id="summary">More</summary></details>
      <input id="task" type="checkbox" disabled>
    </article>
    <pre class="raw"><span id="rawtext">text</span></pre>
    <textarea class="editor" id="textarea"></textarea>
    <div class="editor"><div id="surface" tabindex="0">editing surface</div></div>
    <div id="editable" contenteditable="true">x</div>
    <div id="notEditable" contenteditable="false" tabindex="0">x</div>
    <div id="textbox" role="textbox" tabindex="0"></div>
    <input id="range" type="range"><select id="select"><option>a</option></select>
    <input id="search" type="search">
  </main>
  <nav class="outline"><a id="item" class="outline-item" href="#h">H</a></nav>
  <div class="help" role="dialog"><button id="close">✕</button></div>
`;

const el = (id: string) => document.getElementById(id);

afterEach(() => {
  document.body.innerHTML = "";
});

describe("focusPlace", () => {
  it.each([
    [null, "view"],
    ["pane", "view"],
    ["article", "view"],
    ["heading", "view"],
    ["link", "view"],
    ["rawtext", "view"],
    ["summary", "control"],
    ["task", "control"],
    ["tool", "control"],
    ["next", "control"],
    ["range", "control"],
    ["notEditable", "view"],
    ["entry", "tree"],
    ["item", "outline"],
    ["find", "field"],
    ["search", "field"],
    ["textarea", "field"],
    ["surface", "field"],
    ["editable", "field"],
    ["textbox", "field"],
    ["select", "field"],
    ["close", "dialog"],
  ])("#%s is %s", (id, place) => {
    document.body.innerHTML = PAGE;
    expect(focusPlace(id === null ? document.body : el(id))).toBe(place);
  });

  it("takes the keys from everywhere while a modal dialog is open", () => {
    document.body.innerHTML = PAGE + '<div role="dialog" aria-modal="true"></div>';
    expect(focusPlace(document.body)).toBe("dialog");
    expect(focusPlace(el("article"))).toBe("dialog");
    expect(focusPlace(null)).toBe("dialog");
  });
});
