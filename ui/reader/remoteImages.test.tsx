// The whole window over a source that can fetch web images: the bar, Load for
// one document, and the stored preference that makes it the default.
import { fireEvent, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import type { DocImages, DocRef } from "../sources/types";
import { FakeSource } from "../testing/fakeSource";
import { maybeButton, open, q, qa, setup, status } from "../testing/readerHarness";

class ImageSource extends FakeSource {
  /** Each document the source was told it may fetch web images for, with what the article showed then. */
  readonly grants: [string | null, (string | undefined)[]][] = [];
  refused: ((reason: string) => void) | null = null;
  allowWebImages = (doc: DocRef | null, onRefused: (reason: string) => void) => {
    this.grants.push([doc?.path ?? null, srcs()]);
    this.refused = onRefused;
  };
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
    // The source heard of each change, and of each grant before the web images went in.
    expect(fs.grants.map(([doc]) => doc)).toEqual([null, "/d/README.md", null, "/d/README.md"]);
    const granted = fs.grants.filter(([doc]) => doc !== null).map(([, shown]) => shown);
    expect(granted).toEqual([
      ["/.image/file/d/img/a.png", "remote", "remote"],
      ["/.image/file/d/img/a.png", "remote", "remote"],
    ]);
  });

  it("say why the source refused one of the allowed document's web images", async () => {
    const { fs } = setup(new ImageSource());
    await open(fs, fs.add("/d/a.md", "![b](https://ci.example/b.svg)"));
    await waitFor(() => expect(maybeButton("Load")).not.toBeNull());
    fireEvent.click(maybeButton("Load")!);
    await waitFor(() => expect(fs.grants.at(-1)?.[0]).toBe("/d/a.md"));
    fs.refused!("localhost is not a public address");
    await waitFor(() =>
      expect(status()).toEqual([
        "Web image not loaded — localhost is not a public address.",
        "warn",
      ]),
    );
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
