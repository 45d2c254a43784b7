// What the extended renderer's output adds to the sanitizer's allow-lists, and
// only for documents rendered by it: footnote sections, KaTeX's MathML, and
// the classes of highlighted code, alerts, footnotes, math and diagram fences.
// Nothing here runs, loads, links or positions anything.

/** Elements an extended document may hold besides the standard ones. */
export const EXTRA_TAGS: readonly string[] = [
  "section",
  // MathML as KaTeX writes it (presentation markup and the TeX annotation).
  "math", "annotation", "semantics", "menclose", "merror", "mfrac", "mi", "mmultiscripts", "mn",
  "mo", "mover", "mpadded", "mphantom", "mprescripts", "mroot", "mrow", "ms", "mspace", "msqrt",
  "mstyle", "msub", "msubsup", "msup", "mtable", "mtd", "mtext", "mtr", "munder", "munderover",
  "none",
]; // prettier-ignore

/** MathML presentation attributes; no links (`href`), no styles, no events. */
export const EXTRA_ATTR: readonly string[] = [
  "accent", "accentunder", "columnalign", "columnlines", "columnspacing", "depth", "display",
  "displaystyle", "encoding", "fence", "frame", "framespacing", "largeop", "linethickness",
  "lspace", "mathcolor", "mathsize", "mathvariant", "maxsize", "minsize", "movablelimits",
  "notation", "rowalign", "rowlines", "rowspacing", "rspace", "scriptlevel", "separator",
  "stretchy", "symmetric", "voffset", "xmlns",
]; // prettier-ignore

/** Class names the extras give (highlight.js tokens and the rest). */
export const EXTRA_CLASS =
  /^(?:hljs(?:-[\w-]+)?|[a-z]+_{1,2}|markdown-alert(?:-(?:title|note|tip|important|warning|caution))?|footnotes|katex(?:-display|-error)?|mermaid)$/;

export const MATHML_NS = "http://www.w3.org/1998/Math/MathML";
