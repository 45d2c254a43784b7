import { describe, expect, it } from "vitest";
import { entityBomb } from "./__fixtures__/entityBomb";
import { dataContent, declaresEntities, refusedDataImage, sniffImageType } from "./imageType";

const bytes = (...parts: (string | number[])[]) =>
  new Uint8Array(
    parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)),
  );
const zeros = (n: number) => new Array<number>(n).fill(0);

describe("sniffImageType", () => {
  it.each([
    ["png", bytes([0x89], "PNG\r\n\x1a\n", zeros(8)), "image/png"],
    ["png cut short", bytes([0x89], "PNG\r"), null],
    ["jpeg", bytes([0xff, 0xd8, 0xff, 0xe0]), "image/jpeg"],
    ["gif", bytes("GIF89a", zeros(6)), "image/gif"],
    ["webp", bytes("RIFF", zeros(4), "WEBPVP8 "), "image/webp"],
    ["avif as major brand", bytes([0, 0, 0, 24], "ftypavif", zeros(4), "mif1"), "image/avif"],
    ["avif as compatible brand", bytes([0, 0, 0, 24], "ftypmif1", zeros(4), "avif"), "image/avif"],
    ["mp4 is no image", bytes([0, 0, 0, 24], "ftypisom", zeros(4), "mp41"), null],
    ["bmp", bytes("BM", zeros(12), [40, 0, 0, 0]), "image/bmp"],
    ["text starting BM", bytes("BMW owners' notes, page one"), null],
    ["ico", bytes([0, 0, 1, 0, 1, 0, 16, 16, 0, 0], zeros(12)), "image/x-icon"],
    ["svg", bytes('<svg xmlns="http://www.w3.org/2000/svg"/>'), "image/svg+xml"],
    [
      "svg after BOM, declaration, comment and doctype",
      bytes(
        [0xef, 0xbb, 0xbf],
        '<?xml version="1.0"?>\n<!-- c -->\n<!DOCTYPE svg [<!ENTITY a ">">]>\n<svg>',
      ),
      "image/svg+xml",
    ],
    ["html", bytes("<!doctype html><html><svg></svg>"), null],
    ["svgfoo element", bytes("<svgfoo>"), null],
    ["unclosed comment", bytes("<!-- <svg>"), null],
    ["plain text", bytes("root:x:0:0:root:/root:/bin/bash\n"), null],
    ["empty", bytes(), null],
  ])("%s", (_name, head, type) => {
    expect(sniffImageType(head)).toBe(type);
  });
});

const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>';

describe("declaresEntities", () => {
  it.each([
    ["billion laughs", entityBomb(), true],
    ["an empty internal subset", "<!DOCTYPE svg []><svg/>", true],
    ["a lower-case doctype with a subset", "<!doctype svg\n[ <!-- x --> ]><svg/>", true],
    ["a declaration in the body", SVG + '<!EnTiTy x "y">', true],
    ["plain svg", SVG, false],
    [
      "the usual public doctype",
      '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">' +
        SVG,
      false,
    ],
    ["a bracket after the doctype ends", "<!DOCTYPE svg><svg><text>[1]</text></svg>", false],
    ["character and built-in references", "<svg><text>&amp;&#x41;</text></svg>", false],
  ])("%s", (_name, markup, declares) => {
    expect(declaresEntities(markup)).toBe(declares);
  });
});

describe("refusedDataImage", () => {
  const bomb = entityBomb();
  it.each([
    ["base64", `data:image/svg+xml;base64,${btoa(bomb)}`, true],
    [
      "base64 with spaces in it",
      `data:image/svg+xml;base64,${btoa(bomb).replace(/(.{60})/g, "$1 ")}`,
      true,
    ],
    ["percent-encoded", `data:image/svg+xml;charset=utf-8,${encodeURIComponent(bomb)}`, true],
    ["as it stands", `data:image/svg+xml,${bomb}`, true],
    ["another type named", `DATA:text/plain;BASE64,${btoa(bomb)}`, true],
    ["a plain svg", `data:image/svg+xml,${encodeURIComponent(SVG)}`, false],
    ["a png", "data:image/png;base64,iVBORw0KGgo=", false],
    ["bad base64", "data:image/svg+xml;base64,@@@", false],
    ["no content", "data:image/svg+xml", false],
  ])("%s", (_name, address, refused) => {
    expect(refusedDataImage(address)).toBe(refused);
  });

  it("decodes both encodings to the same bytes", () => {
    expect(dataContent("data:;base64,PCFFTlRJVFk+")).toBe("<!ENTITY>");
    expect(dataContent("data:,%3C!ENTITY%3e%zz")).toBe("<!ENTITY>%zz");
  });
});
