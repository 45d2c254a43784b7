import { describe, expect, it } from "vitest";
import { fragmentTarget, linkAction } from "./links";

const BASE = "ivrel://localhost/index.html";

describe("linkAction", () => {
  it.each([
    ["https://example.com/x?q=1", { type: "external", href: "https://example.com/x?q=1" }],
    ["http://example.org", { type: "external", href: "http://example.org/" }],
    ["mailto:me@example.com", { type: "external", href: "mailto:me@example.com" }],
    ["HTTPS://EXAMPLE.COM", { type: "external", href: "https://example.com/" }],
    ["ftp://ftp.example.org/pub/", { type: "external", href: "ftp://ftp.example.org/pub/" }],
    ["irc://irc.libera.chat/#ivrel", { type: "external", href: "irc://irc.libera.chat/#ivrel" }],
    ["tel:+1-555-0100", { type: "external", href: "tel:+1-555-0100" }],
    ["sftp://example.org/x", { type: "none" }],
    ["#install", { type: "fragment", id: "install" }],
    ["#caf%C3%A9", { type: "fragment", id: "café" }],
    ["#%E0%A4%A", { type: "fragment", id: "%E0%A4%A" }],
    ["#", { type: "fragment", id: "" }],
    ["other.md", { type: "none" }],
    ["../notes/plan.md#x", { type: "none" }],
    ["/etc/passwd", { type: "none" }],
    ["//example.com/x", { type: "none" }],
    ["file:///etc/passwd", { type: "none" }],
    ["javascript:alert(1)", { type: "none" }],
    ["ivrel://localhost/elsewhere", { type: "none" }],
    ["data:text/html,hi", { type: "none" }],
    ["http://[bad", { type: "none" }],
  ])("%j → %j", (href, action) => {
    expect(linkAction(href, BASE)).toEqual(action);
  });
});

describe("fragmentTarget", () => {
  it("finds an element by id, else an anchor by name, only inside the root", () => {
    document.body.innerHTML = `<div id="outside"></div><article><h2 id="a">A</h2><a name="b">B</a></article>`;
    const root = document.querySelector("article")!;
    expect(fragmentTarget(root, "a")?.textContent).toBe("A");
    expect(fragmentTarget(root, "b")?.textContent).toBe("B");
    expect(fragmentTarget(root, "outside")).toBeNull();
    expect(fragmentTarget(root, "")).toBeNull();
  });
});

describe("fragmentTarget with the page's prefixed names", () => {
  it("finds the prefixed id or name first, and answers the prefixed fragment too", () => {
    document.body.innerHTML = `<article><h2 id="user-content-intro">Prefixed</h2><h2 id="intro">Bare</h2><a name="user-content-b">B</a></article>`;
    const root = document.querySelector("article")!;
    expect(fragmentTarget(root, "intro")?.textContent).toBe("Prefixed");
    expect(fragmentTarget(root, "user-content-intro")?.textContent).toBe("Prefixed");
    expect(fragmentTarget(root, "b")?.textContent).toBe("B");
  });
});

describe("linkAction from a document with a place", () => {
  const DOC = "file:///home/me/proj/README.md";
  it.each([
    [
      "docs/guide.md",
      { type: "document", url: "file:///home/me/proj/docs/guide.md", fragment: null },
    ],
    [
      "sub/guide.md#second",
      { type: "document", url: "file:///home/me/proj/sub/guide.md", fragment: "second" },
    ],
    ["../notes.TXT?x=1", { type: "document", url: "file:///home/me/notes.TXT", fragment: null }],
    [
      "my%20notes.md#caf%C3%A9",
      { type: "document", url: "file:///home/me/proj/my%20notes.md", fragment: "café" },
    ],
    ["file:///etc/motd.md", { type: "document", url: "file:///etc/motd.md", fragment: null }],
    ["/abs/x.markdown", { type: "document", url: "file:///abs/x.markdown", fragment: null }],
    ["manual.pdf", { type: "file", url: "file:///home/me/proj/manual.pdf" }],
    ["img/", { type: "file", url: "file:///home/me/proj/img/" }],
    ["..", { type: "file", url: "file:///home/me/" }],
    ["#usage", { type: "fragment", id: "usage" }],
    ["https://example.com/a.md", { type: "external", href: "https://example.com/a.md" }],
    ["//example.com/x.md", { type: "none" }],
    ["file://server/share/x.md", { type: "none" }],
    ["javascript:alert(1)", { type: "none" }],
    ["ivrel://localhost/.image/file/etc/passwd", { type: "none" }],
  ])("%j → %j", (href, action) => {
    expect(linkAction(href, BASE, DOC)).toEqual(action);
  });
});
