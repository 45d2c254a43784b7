// Alerts ("> [!NOTE]" and its four siblings) as titled call-outs in the markup
// the code-hosting sites use. Their icons come from the stylesheet (a mask
// over the title's first line), so no SVG has to pass the sanitizer.
//
// Which quotes are alerts follows the sites' rules: a quote of the document's
// own (in no list or other quote) whose first line is the marker alone, in
// any case, with more after that line. "> [!NOTE] Same line." and an escaped
// "\[!TIP]" stay quotes.
import markedAlert, { type Alert } from "marked-alert";
import type { MarkedExtension, Token, Tokens } from "marked";

export const ALERT_KINDS = ["note", "tip", "important", "warning", "caution"] as const;
type AlertKind = (typeof ALERT_KINDS)[number];

/** The marker and what may follow it on its line. */
const MARKER = /^\[!(note|tip|important|warning|caution)\][ \t]*(?:\n|$)/i;

/** The renderer of the alerts' markup; which quotes are alerts is decided here. */
const { extensions } = markedAlert({
  variants: ALERT_KINDS.map((type) => ({ type, icon: "" })),
});

/** The kind of alert `quote` is, or null for a quote that stays one. */
function alertKind(quote: Tokens.Blockquote): AlertKind | null {
  const first = quote.tokens[0];
  if (first?.type !== "paragraph") return null;
  const lead = (first as Tokens.Paragraph).tokens[0];
  const m = lead?.type === "text" ? MARKER.exec(lead.raw) : null;
  if (!m) return null;
  const more =
    first.raw.replace(MARKER, "").trim() !== "" ||
    quote.tokens.slice(1).some((t) => t.type !== "space");
  return more ? (m[1]!.toLowerCase() as AlertKind) : null;
}

/** Turns `quote` into an alert of `kind` in place: its marker line goes, its blocks stay. */
function makeAlert(quote: Tokens.Blockquote, kind: AlertKind): void {
  const first = quote.tokens[0] as Tokens.Paragraph;
  if (first.raw.replace(MARKER, "").trim() === "") {
    quote.tokens.shift();
  } else {
    const lead = first.tokens[0] as Tokens.Text;
    lead.raw = lead.raw.replace(MARKER, "");
    lead.text = lead.text.replace(MARKER, "");
    // A hard break after the marker ended its line.
    if (first.tokens[1]?.type === "br") first.tokens.splice(1, 1);
  }
  const alert: Alert = {
    type: "alert",
    meta: {
      className: "markdown-alert",
      variant: kind,
      icon: "",
      title: kind[0]!.toUpperCase() + kind.slice(1),
      titleClassName: "markdown-alert-title",
    },
    raw: quote.raw,
    text: quote.text,
    tokens: quote.tokens,
  };
  Object.assign(quote, alert);
}

export const alertExtension: MarkedExtension = {
  extensions: extensions ?? [],
  hooks: {
    // The document's own blocks only: a quote in a list or a quote is never an alert.
    processAllTokens(tokens: Token[]) {
      for (const token of tokens) {
        if (token.type !== "blockquote") continue;
        const kind = alertKind(token as Tokens.Blockquote);
        if (kind) makeAlert(token as Tokens.Blockquote, kind);
      }
      return tokens;
    },
  },
};
