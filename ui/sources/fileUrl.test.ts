import { describe, expect, it } from "vitest";
import { fileUrlOf, refOfFileUrl } from "./fileUrl";

describe("fileUrlOf and refOfFileUrl", () => {
  // A path, its URL, and a relative address resolved against it as the host's name again.
  it.each([
    ["/home/me/notes.md", "file:///home/me/notes.md", "img/a.png", "/home/me/img/a.png"],
    ["/d/my notes/a#1?.md", "file:///d/my%20notes/a%231%3F.md", "b.md", "/d/my notes/b.md"],
    ["/d/100%/x.md", "file:///d/100%25/x.md", "../y.md", "/d/y.md"],
    ["/d/café/x.md", "file:///d/caf%C3%A9/x.md", "./ü.png", "/d/café/ü.png"],
    ["\0/d/caf%E9/x.md", "file:///d/caf%E9/x.md", "y%25.md", "\0/d/caf%E9/y%25.md"],
    ["\0/d/%E9/x.md", "file:///d/%E9/x.md", "../../e.png", "/e.png"],
    ["/a/b.md", "file:///a/b.md", "/etc/passwd", "/etc/passwd"],
    ["/a/b.md", "file:///a/b.md", "c%20d.md#x", "/a/c d.md"],
  ])("%j is %j; %j from it names %j", (ref, url, relative, target) => {
    expect(fileUrlOf(ref)).toBe(url);
    expect(refOfFileUrl(new URL(relative, url))).toBe(target);
  });
});
