// Alerts ("> [!NOTE]" and its four siblings) as titled call-outs in the markup
// the code-hosting sites use. Their icons come from the stylesheet (a mask
// over the title's first line), so no SVG has to pass the sanitizer.
import markedAlert from "marked-alert";
import type { MarkedExtension } from "marked";

export const ALERT_KINDS = ["note", "tip", "important", "warning", "caution"] as const;

export const alertExtension: MarkedExtension = markedAlert({
  variants: ALERT_KINDS.map((type) => ({ type, icon: "" })),
});
