import { describe, expect, it } from "vitest";
import {
  hasWebImages,
  loadHeldImages,
  markFailedImage,
  prepareImages,
  type ImagePolicy,
  REFUSED_IMAGE,
} from "./images";
import { entityBomb } from "./__fixtures__/entityBomb";

/** Local images as the host's image space names them; web images blocked unless `web`. */
function policy(base: string | null, web = false): ImagePolicy {
  return {
    base,
    local: (url) => `/.image/file${url.pathname}`,
    remote: (url) => (web ? `/.image/web/${encodeURIComponent(url.href)}` : null),
  };
}

function prepared(html: string, p: ImagePolicy): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = html;
  prepareImages(root, p);
  return root;
}

/** An image's attributes that tell what the page loads or shows. */
function shown(img: Element) {
  return {
    src: img.getAttribute("src"),
    placeholder: img.getAttribute("data-placeholder"),
    alt: img.getAttribute("alt"),
  };
}

const DOC = "file:///home/me/proj/README.md";

describe("prepareImages", () => {
  it.each([
    ["img/a.png", { src: "/.image/file/home/me/proj/img/a.png", placeholder: null }],
    ["../shared/b.svg", { src: "/.image/file/home/me/shared/b.svg", placeholder: null }],
    ["/abs/c.png?v=2#x", { src: "/.image/file/abs/c.png", placeholder: null }],
    ["file:///x/y%20z.gif", { src: "/.image/file/x/y%20z.gif", placeholder: null }],
    ["my pic.png", { src: "/.image/file/home/me/proj/my%20pic.png", placeholder: null }],
    ["data:image/png;base64,AAAA", { src: "data:image/png;base64,AAAA", placeholder: null }],
    [`data:image/svg+xml;base64,${btoa(entityBomb())}`, { src: null, placeholder: "refused" }],
    ["https://ci.example/badge.svg", { src: null, placeholder: "remote" }],
    ["http://ci.example/badge.svg", { src: null, placeholder: "remote" }],
    ["//ci.example/x.png", { src: null, placeholder: "missing" }],
    ["file://server/share/x.png", { src: null, placeholder: "missing" }],
    ["ivrel://localhost/.image/file/etc/passwd", { src: null, placeholder: "missing" }],
    ["javascript:alert(1)", { src: null, placeholder: "missing" }],
  ])("%j → %j", (src, expected) => {
    const img = prepared(`<img src="${src}" alt="A">`, policy(DOC)).querySelector("img")!;
    expect(shown(img)).toEqual({ ...expected, alt: "A" });
  });

  it("shows a placeholder for every local image of a document without a place, named when it has no alt", () => {
    const root = prepared(
      `<img src="img/a.png" alt="Logo"><img src="sub/pic.png?x"><img src="https://x.example/b.png">`,
      policy(null),
    );
    expect([...root.querySelectorAll("img")].map(shown)).toEqual([
      { src: null, placeholder: "missing", alt: "Logo" },
      { src: null, placeholder: "missing", alt: "pic.png" },
      { src: null, placeholder: "remote", alt: "b.png" },
    ]);
  });

  it("rewrites srcset candidates of pictures and images, leaving out what cannot load", () => {
    const root = prepared(
      `<picture><source srcset="dark.png 1x, https://x.example/d@2x.png 2x" media="(prefers-color-scheme: dark)">` +
        `<img src="light.png" srcset="light.png 1x, light@2x.png 2x" alt="L"></picture>`,
      policy(DOC),
    );
    expect(root.querySelector("source")!.getAttribute("srcset")).toBe(
      "/.image/file/home/me/proj/dark.png 1x",
    );
    const img = root.querySelector("img")!;
    expect(img.getAttribute("srcset")).toBe(
      "/.image/file/home/me/proj/light.png 1x, /.image/file/home/me/proj/light@2x.png 2x",
    );
    expect(img.getAttribute("src")).toBe("/.image/file/home/me/proj/light.png");
  });

  it("leaves out a srcset the engine would read otherwise than the page", () => {
    // To the engine "z" spoils the first candidate only, and the second loads.
    const root = prepared(
      `<img src="a.png" srcset="a.png z,/.image/web/http%3A%2F%2F127.0.0.1%2Fx.png" alt="A">` +
        `<picture><source srcset="b.png 1x (z,/.image/web/y) 2x"><img src="c.png"></picture>` +
        `<img srcset="https://x.example/d.png 2x 3x" alt="D">`,
      policy(DOC, true),
    );
    const [a, c, d] = [...root.querySelectorAll("img")];
    expect(a!.hasAttribute("srcset")).toBe(false);
    expect(shown(a!)).toEqual({
      src: "/.image/file/home/me/proj/a.png",
      placeholder: null,
      alt: "A",
    });
    expect(root.querySelector("source")!.hasAttribute("srcset")).toBe(false);
    expect(c!.getAttribute("src")).toBe("/.image/file/home/me/proj/c.png");
    expect(shown(d!)).toEqual({ src: null, placeholder: "missing", alt: "D" });
    expect(root.innerHTML).not.toContain(".image/web");
  });

  it("writes each candidate so that the engine reads it back as the page meant it", () => {
    const commas: ImagePolicy = { ...policy(DOC), local: (url) => `/.image/file${url.pathname},` };
    const img = prepared(
      `<img srcset="a.png 1x,b.png 480w, data:image/png;base64,AAA= 2.50x">`,
      commas,
    ).querySelector("img")!;
    expect(img.getAttribute("srcset")).toBe(
      "/.image/file/home/me/proj/a.png%2C 1x, /.image/file/home/me/proj/b.png%2C 480w, " +
        "data:image/png;base64,AAA= 2.5x",
    );
  });

  it("refuses an SVG data: address that declares entities, as the source and as a candidate, with its reason", () => {
    const bomb = `data:image/svg+xml;base64,${btoa(entityBomb())}`;
    const root = prepared(
      `<img src="${bomb}" alt="Chart"><img src="a.png" srcset="${bomb} 2x, b.png 1x">`,
      policy(DOC),
    );
    const [refused, other] = [...root.querySelectorAll("img")];
    expect(shown(refused!)).toEqual({ src: null, placeholder: "refused", alt: "Chart" });
    expect(refused!.getAttribute("title")).toBe(REFUSED_IMAGE);
    expect(other!.getAttribute("srcset")).toBe("/.image/file/home/me/proj/b.png 1x");
  });

  it("loads held web images once the policy allows them, local ones left as they are", () => {
    const root = prepared(
      `<img src="https://ci.example/badge.svg" alt="build"><img src="a.png">` +
        `<picture><source srcset="https://x.example/w.png 2x"><img src="h.png"></picture>`,
      policy(DOC),
    );
    loadHeldImages(root, policy(DOC, true));
    const [badge, local] = [...root.querySelectorAll("img")];
    expect(shown(badge!)).toEqual({
      src: "/.image/web/https%3A%2F%2Fci.example%2Fbadge.svg",
      placeholder: null,
      alt: "build",
    });
    expect(local!.getAttribute("src")).toBe("/.image/file/home/me/proj/a.png");
    expect(root.querySelector("source")!.getAttribute("srcset")).toBe(
      "/.image/web/https%3A%2F%2Fx.example%2Fw.png 2x",
    );
  });

  it("waits for addresses a source answers later, and shows the placeholder when none comes", async () => {
    const later: ImagePolicy = {
      base: DOC,
      local: (url) =>
        Promise.resolve(url.pathname.endsWith("gone.png") ? null : `blob:${url.pathname}`),
      remote: () => null,
    };
    const root = prepared(`<img src="a.png" alt="a"><img src="gone.png" alt="g">`, later);
    await new Promise((r) => setTimeout(r, 0));
    expect([...root.querySelectorAll("img")].map(shown)).toEqual([
      { src: "blob:/home/me/proj/a.png", placeholder: null, alt: "a" },
      { src: null, placeholder: "missing", alt: "g" },
    ]);
  });

  it("points an image prepared in an inert document only once it has moved into the page", async () => {
    // As the page parses a document: in a template's document, whose images
    // the engine would ask for twice if they had their addresses there.
    const template = document.createElement("template");
    const root = template.content.ownerDocument.createElement("div");
    root.innerHTML =
      '<img src="a.png" alt="a"><picture><source srcset="b.png 2x"><img alt="b"></picture>';
    prepareImages(root, policy(DOC));
    const [img, source] = [root.querySelector("img")!, root.querySelector("source")!];
    // Neither the address written nor the one to load, meanwhile.
    expect([img.getAttribute("src"), source.getAttribute("srcset")]).toEqual([null, null]);
    const page = document.createElement("div");
    page.append(...root.childNodes);
    await Promise.resolve();
    expect([img.getAttribute("src"), source.getAttribute("srcset")]).toEqual([
      "/.image/file/home/me/proj/a.png",
      "/.image/file/home/me/proj/b.png 2x",
    ]);
  });

  it("turns an image that failed to load into its placeholder", () => {
    const img = prepared(`<img src="x/notes.png">`, policy(DOC)).querySelector("img")!;
    markFailedImage(img);
    expect(shown(img)).toEqual({ src: null, placeholder: "missing", alt: "notes.png" });
  });
});

describe("hasWebImages", () => {
  it.each([
    [["a.png", "data:x"], false],
    [["a.png", " https://x/b.png"], true],
    [["HTTP://x/b.png"], true],
    [[], false],
  ])("%j has web images: %j", (addresses, expected) => {
    expect(hasWebImages(addresses)).toBe(expected);
  });
});
