import { describe, expect, it } from "vitest";
import { sniffImageType } from "./imageType";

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
