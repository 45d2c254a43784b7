// What a theme's values may be, each by its kind: a colour, a font list, or a size in pixels
// or characters. A theme comes from pasted or stored JSON and its values are written into the
// page's and the export's CSS, where `url(…)`, `image-set(…)`, `var(…)` or a stray `;` would
// load an image (an SVG that declares entities holds the page for good) or restyle the page.
// So a value must first be written with nothing but what its kind needs — no escapes, no
// functions but the colour ones — and then be what the engine's own CSS parser takes for
// that kind.
import type { ThemeTokenField, ThemeTokens } from "./presets";

type Kind = "colour" | "font list" | "size";

interface Rule {
  readonly kind: Kind;
  /** A size's bounds, in its unit. */
  readonly min?: number;
  readonly max?: number;
}

const COLOUR: Rule = { kind: "colour" };
const FONTS: Rule = { kind: "font list" };

/** Every token field's rule, in the order the tokens list their fields. */
const RULES: Readonly<Record<ThemeTokenField, Rule>> = {
  fontBody: FONTS,
  fontHeading: FONTS,
  fontMono: FONTS,
  baseSize: { kind: "size", min: 6, max: 72 },
  measure: { kind: "size", min: 20, max: 200 },
  radius: { kind: "size", min: 0, max: 64 },
  bg: COLOUR,
  text: COLOUR,
  dim: COLOUR,
  accent: COLOUR,
  codeBg: COLOUR,
  codeText: COLOUR,
  border: COLOUR,
};

/** The longest colour or font list taken, in characters. */
const LONGEST = 400;

/** The functions a colour may be written with; any other (url, var, env, attr…) is refused. */
const COLOUR_FUNCTIONS = new Set([
  "rgb", "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color", "color-mix",
]); // prettier-ignore

/** A colour's characters: no quotes, escapes, comments, blocks or declarations. */
const COLOUR_CHARS = /^[#a-zA-Z0-9 .,%+\-/()]+$/;
const FUNCTION_NAME = /([a-zA-Z][a-zA-Z0-9-]*)?\(/g;
/** A font list's characters: names, quotes and commas; nothing that opens a function or escapes. */
const FONT_CHARS = /^[^\\(){};:<>@!/*\u0000-\u001f\u007f]+$/u; // eslint-disable-line no-control-regex -- controls are what it refuses

function writtenAsColour(value: string): boolean {
  if (!COLOUR_CHARS.test(value)) return false;
  for (const m of value.matchAll(FUNCTION_NAME)) {
    if (!COLOUR_FUNCTIONS.has((m[1] ?? "").toLowerCase())) return false;
  }
  return true;
}

let probe: CSSStyleDeclaration | null | undefined;

/**
 * Whether the engine's CSS parser takes `value` for `property`; true where the page has no
 * document to ask (the guard above is then all there is).
 */
function engineTakes(property: string, value: string): boolean {
  if (probe === undefined)
    probe = typeof document === "undefined" ? null : document.createElement("span").style;
  if (probe === null) return true;
  probe.removeProperty(property);
  probe.setProperty(property, value);
  const taken = probe.getPropertyValue(property) !== "";
  probe.removeProperty(property);
  return taken;
}

/** Verdicts on strings already judged: the rendered view asks again on every render. */
const judged = new Map<string, boolean>();

function judge(kind: Kind, value: string): boolean {
  const key = kind + "\0" + value;
  const known = judged.get(key);
  if (known !== undefined) return known;
  const ok =
    value.length <= LONGEST &&
    value.trim() !== "" &&
    (kind === "colour"
      ? writtenAsColour(value) && engineTakes("color", value)
      : FONT_CHARS.test(value) && engineTakes("font-family", value));
  if (judged.size >= 512) judged.clear();
  judged.set(key, ok);
  return ok;
}

/** Whether `value` may stand for `field` in a theme, and so in the page's and an export's CSS. */
export function usableToken(field: ThemeTokenField, value: unknown): boolean {
  const rule = RULES[field];
  if (rule.kind === "size") {
    return (
      typeof value === "number" &&
      Number.isFinite(value) &&
      value >= rule.min! &&
      value <= rule.max!
    );
  }
  return typeof value === "string" && judge(rule.kind, value);
}

/** A field a theme could not use, and why. */
export interface DroppedToken {
  /** The field as the JSON names it. */
  readonly field: string;
  readonly reason: string;
}

/**
 * The theme values of `tokens` that may be used, in the order it holds them, and those left
 * out with why: a value not of its field's kind, and a field that is no theme value at all.
 * A missing (undefined or null) field is simply absent.
 */
export function checkTokens(tokens: object): {
  tokens: ThemeTokens;
  dropped: DroppedToken[];
} {
  const kept: Record<string, unknown> = {};
  const dropped: DroppedToken[] = [];
  for (const [field, value] of Object.entries(tokens)) {
    if (value === undefined || value === null) continue;
    if (!Object.hasOwn(RULES, field)) {
      dropped.push({ field, reason: "not a theme value" });
      continue;
    }
    const rule = RULES[field as ThemeTokenField];
    if (usableToken(field as ThemeTokenField, value)) kept[field] = value;
    else
      dropped.push({
        field,
        reason:
          rule.kind === "size"
            ? `not a number from ${rule.min} to ${rule.max}`
            : `not a ${rule.kind}`,
      });
  }
  return { tokens: kept as ThemeTokens, dropped };
}

/** The fields left out of a theme, for a message: "bg (not a colour), radius (…)". */
export function droppedText(dropped: readonly DroppedToken[]): string {
  return dropped.map((d) => `${d.field} (${d.reason})`).join(", ");
}
