// Line endings across the editor: a text area reports its content with bare
// line feeds, so a document written with CRLF throughout gets its CRLFs back.

let lastText: string | null = null;
let lastAnswer = false;

/** True when `text` has line breaks and every one of them is CRLF. */
export function usesCrlfOnly(text: string): boolean {
  if (text === lastText) return lastAnswer;
  const answer = text.includes("\r\n") && !/(^|[^\r])\n/.test(text);
  lastText = text;
  lastAnswer = answer;
  return answer;
}

/**
 * The editor's text in the line-ending style of the document it came from:
 * CRLF throughout when the document used CRLF only; otherwise as it stands.
 */
export function withLineEndingsOf(original: string, edited: string): string {
  return usesCrlfOnly(original) ? edited.replace(/\r?\n/g, "\r\n") : edited;
}
