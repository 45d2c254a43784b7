import { describe, expect, it } from "vitest";
import { REFUSED_IMAGE } from "../render/images";
import { relativeAddress, selfContained } from "./selfContained";

const DOC = "file:///home/me/proj/README.md";

describe("relativeAddress", () => {
  it.each([
    [
      "file:///home/me/proj/out.html",
      "file:///home/me/proj/docs/guide.md#second",
      "docs/guide.md#second",
    ],
    [
      "file:///home/me/exports/out.html",
      "file:///home/me/proj/docs/guide.md",
      "../proj/docs/guide.md",
    ],
    ["file:///tmp/out.html", "file:///home/me/proj/a%20b.png", "../home/me/proj/a%20b.png"],
    ["file:///home/me/proj/deep/er/out.html", "file:///home/me/proj/x.md", "../../x.md"],
    ["file:///home/me/proj/out.html", "file:///home/me/proj/c:d.md", "./c:d.md"],
    ["file:///out.html", "file:///x.md", "x.md"],
  ])("from %j to %j is %j", (from, to, expected) => {
    expect(relativeAddress(from, new URL(to))).toBe(expected);
  });
});

/** Image bytes by path; anything else is no image. */
function images(files: Record<string, string>) {
  const asked: string[] = [];
  const data = (url: URL) => {
    asked.push(url.pathname);
    const bytes = files[url.pathname];
    return Promise.resolve(bytes === undefined ? null : new Blob([bytes], { type: "image/png" }));
  };
  return { asked, data };
}

const dataUrl = (bytes: string) => `data:image/png;base64,${btoa(bytes)}`;

describe("selfContained", () => {
  it("embeds local images, keeps data and web ones, and writes document links relative to the export", async () => {
    const { asked, data } = images({ "/home/me/proj/img/a.png": "AAAA", "/home/me/b.png": "BB" });
    const body =
      `<p><img src="img/a.png" alt="a"><img src="../b.png?v=1"><img src="gone.png">` +
      `<img src="https://ci.example/badge.svg"><img src="data:image/gif;base64,R0lG"></p>` +
      `<p><a href="docs/guide.md#second">g</a> <a href="#user-content-usage">u</a> ` +
      `<a href="#plain">p</a> <a href="https://example.com/">w</a> <a href="mailto:x@y.z">m</a></p>`;
    const out = await selfContained(body, {
      base: DOC,
      to: "file:///home/me/exports/readme.html",
      data,
    });
    const root = document.createElement("div");
    root.innerHTML = out.html;
    expect([...root.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual([
      dataUrl("AAAA"),
      dataUrl("BB"),
      "../proj/gone.png",
      "https://ci.example/badge.svg",
      "data:image/gif;base64,R0lG",
    ]);
    expect([...root.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual([
      "../proj/docs/guide.md#second",
      "#usage",
      "#plain",
      "https://example.com/",
      "mailto:x@y.z",
    ]);
    expect(asked).toEqual(["/home/me/proj/img/a.png", "/home/me/b.png", "/home/me/proj/gone.png"]);
    expect(out.linked).toBe(0);
  });

  it("past the limit in all, the rest stay links to their files and are counted", async () => {
    const { data } = images({
      "/home/me/proj/1.png": "12345",
      "/home/me/proj/2.png": "123456",
      "/home/me/proj/3.png": "12",
    });
    const out = await selfContained(
      `<img src="1.png"><img src="2.png"><img src="3.png"><picture><source srcset="2.png 2x"></picture>`,
      { base: DOC, to: "file:///home/me/proj/out.html", data, limit: 8 },
    );
    const root = document.createElement("div");
    root.innerHTML = out.html;
    expect([...root.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual([
      dataUrl("12345"),
      "2.png",
      dataUrl("12"),
    ]);
    expect(root.querySelector("source")!.getAttribute("srcset")).toBe("2.png 2x");
    expect(out.linked).toBe(2);
  });

  it("leaves addresses as written for a document without a place", async () => {
    const { asked, data } = images({});
    const body = `<img src="img/a.png"><a href="docs/x.md">x</a>`;
    const out = await selfContained(body, { base: null, to: null, data });
    expect(out.html).toBe(body);
    expect(asked).toEqual([]);
  });

  it("refuses an SVG that declares entities, written as a data: address or read as a file", async () => {
    const laughs = "<!DOCTYPE svg [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;'>]><svg>&b;</svg>";
    const declared = '<svg><!ENTITY x "y"></svg>';
    const plainSvg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    const svgData = (text: string, base64 = false) =>
      base64
        ? `data:image/svg+xml;base64,${btoa(text)}`
        : `data:image/svg+xml,${encodeURIComponent(text)}`;
    const files: Record<string, string> = { "/home/me/proj/bomb.svg": laughs };
    const data = (url: URL) => {
      const text = files[url.pathname];
      return Promise.resolve(
        text === undefined ? null : new Blob([text], { type: "image/svg+xml" }),
      );
    };
    const body =
      `<img src="${svgData(laughs)}" alt="percent"><img src="${svgData(laughs, true)}">` +
      `<img src="  ${svgData(declared)}" alt="declared"><img src="bomb.svg" alt="file">` +
      `<img src="${svgData(plainSvg)}" alt="fine">` +
      `<img src="${svgData(plainSvg)}" srcset="${svgData(laughs, true)} 2x, ${svgData(plainSvg)} 3x">` +
      `<picture><source srcset="${svgData(laughs, true)} 1x"><img alt="p"></picture>`;
    const out = await selfContained(body, { base: DOC, to: null, data });
    const root = document.createElement("div");
    root.innerHTML = out.html;
    const imgs = [...root.querySelectorAll("img")];
    expect(imgs.map((i) => [i.getAttribute("src"), i.getAttribute("alt"), i.title])).toEqual([
      [null, "percent", REFUSED_IMAGE],
      [null, "image", REFUSED_IMAGE],
      [null, "declared", REFUSED_IMAGE],
      [null, "file", REFUSED_IMAGE],
      [svgData(plainSvg), "fine", ""],
      [svgData(plainSvg), null, ""],
      [null, "p", ""],
    ]);
    expect(imgs[5]!.getAttribute("srcset")).toBe(`${svgData(plainSvg)} 3x`);
    expect(root.querySelector("source")!.hasAttribute("srcset")).toBe(false);
    expect(out.html).not.toContain("ENTITY");
    expect(out.html).not.toContain(btoa(laughs));
  });
});
