// The whole window over a source that can fetch web images: the bar, Load for
// one document, and the stored preference that makes it the default.
import { fireEvent, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import type { DocImages, DocRef } from "../sources/types";
import { FakeSource } from "../testing/fakeSource";
import { maybeButton, open, q, qa, setup } from "../testing/readerHarness";

class ImageSource extends FakeSource {
  docBase = (doc: DocRef) => `file://${doc.path}`;
  imagesOf = (): DocImages => ({
    local: (url) => `/.image/file${url.pathname}`,
    remote: (url) => `/.image/web/${encodeURIComponent(url.href)}`,
    data: () => Promise.resolve(null),
    dispose: () => {},
  });
}

const srcs = () => qa("article.doc img").map((i) => i.getAttribute("src") ?? i.dataset.placeholder);
const BADGE = "/.image/web/https%3A%2F%2Fci.example%2Fb.svg";
const PLAIN = "/.image/web/http%3A%2F%2Fold.example%2Fc.png";

afterEach(() => localStorage.clear());

describe("web images", () => {
  it("stay blocked behind the bar until Load, for that document only", async () => {
    const { fs } = setup(new ImageSource());
    const text = "![a](img/a.png) ![b](https://ci.example/b.svg) ![c](http://old.example/c.png)\n";
    const readme = fs.add("/d/README.md", text);
    const other = fs.add("/d/other.md", text);
    await open(fs, readme);
    await waitFor(() => expect(srcs()).toEqual(["/.image/file/d/img/a.png", "remote", "remote"]));
    expect(q(".remote-bar")?.textContent).toBe("Remote images blocked — Load");
    fireEvent.click(maybeButton("Load")!);
    // Plain http stays blocked unless that is allowed too.
    await waitFor(() => expect(srcs()).toEqual(["/.image/file/d/img/a.png", BADGE, "remote"]));
    expect(q(".remote-bar")).toBeNull();

    await open(fs, other);
    await waitFor(() => expect(srcs()).toEqual(["/.image/file/d/img/a.png", "remote", "remote"]));
    expect(q(".remote-bar")).not.toBeNull();
    await open(fs, readme);
    await waitFor(() => expect(srcs()).toEqual(["/.image/file/d/img/a.png", BADGE, "remote"]));
  });

  it("load in every document without a bar when the stored preferences say so", async () => {
    localStorage.setItem("ivrel:remoteImages", "true");
    localStorage.setItem("ivrel:httpImages", "true");
    const { fs } = setup(new ImageSource());
    await open(
      fs,
      fs.add("/d/a.md", "![b](https://ci.example/b.svg) ![c](http://old.example/c.png)"),
    );
    await waitFor(() => expect(srcs()).toEqual([BADGE, PLAIN]));
    expect(q(".remote-bar")).toBeNull();
  });

  it("show the bar without Load where the source cannot fetch them", async () => {
    const { fs } = setup();
    await open(fs, fs.add("/d/a.md", "![b](https://ci.example/b.svg)"));
    await waitFor(() => expect(q(".remote-bar")).not.toBeNull());
    expect(q(".remote-bar")?.textContent).toBe(
      "Remote images blocked — the browser version does not fetch them; the desktop app can.",
    );
    expect(maybeButton("Load")).toBeNull();
    expect(srcs()).toEqual(["remote"]);
  });
});
