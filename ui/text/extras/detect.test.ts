import { describe, expect, it } from "vitest";
import { detectExtras, NO_EXTRAS, usesAny } from "./detect";

// A text and the extras it may use (the rest are false).
const CASES: readonly (readonly [string, Partial<typeof NO_EXTRAS>])[] = [
  ["# Plain prose, a list\n\n- a\n- b\n", {}],
  ["```\nno language\n```\n", {}],
  ["```js\nx\n```\n", { highlight: true }],
  ["~~~ rust extra words\nx\n~~~\n", { highlight: true }],
  ["```mermaid\ngraph TD\n```\n", { mermaid: true }],
  ["```math\nx\n```\n", { math: true }],
  ["Costs $5.\n", {}],
  ['./configure --prefix="$HOME/.local"\nmake -j"$(nproc)"\n', {}],
  ["Euler: $e^{i\\pi}+1=0$.\n", { math: true }],
  ["Costs $5 or $6\n", { math: true }],
  ["> - $$\n", { math: true }],
  ["$\nx\n$\n", { math: true }],
  ["> 1. $\r\n> x\r\n> $\r\n", { math: true }],
  ["See[^1].\n", { footnotes: true }],
  ["> [!WARNING]\n> x\n", { alerts: true }],
  ["> [!warn]\n", {}],
  ["Yes :+1: and :tada:\n", { emoji: true }],
  ["time 10:30 and a: b\n", {}],
  ["| a | b |\n| :---: | --: |\n| 1 | 2 |\n", {}],
  ["Thumbs :-1: down\n", { emoji: true }],
];

describe("detectExtras", () => {
  it.each(CASES)("%j", (text, use) => {
    expect(detectExtras(text)).toEqual({ ...NO_EXTRAS, ...use });
    expect(usesAny(detectExtras(text))).toBe(Object.keys(use).length > 0);
  });
});
