// The edit buffer as the editor's document (see editBuffer.ts): an immutable
// CodeMirror text that shares its unchanged parts with the text it was made
// from, so telling it from that text costs about the size of the change.
import { Text } from "@codemirror/state";
import type { EditBuffer, EditorText } from "./editBuffer";
import { BYTE_ORDER_MARK, withoutBom } from "../../text/byteOrderMark";
import { usesCrlfOnly } from "../../text/lineEndings";

/** Every line break the editor reads: it holds line feeds alone. */
const LINE_BREAK = /\r\n?|\n/;

/** A text and its document: what a buffer is compared against. */
interface Known {
  readonly text: string;
  readonly doc: Text;
}

/**
 * The text a document was made from, the line break its text is written
 * with, and whether it opens with a byte-order mark (which the document, as
 * the editor shows it, leaves out, and its text gets back).
 */
interface Base extends Known {
  readonly lineBreak: string;
  readonly mark: string;
}

function baseOf(text: string, doc: Text): Base {
  const mark = text.startsWith(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK : "";
  return { text, doc, lineBreak: usesCrlfOnly(text) ? "\r\n" : "\n", mark };
}

/**
 * The last texts made of documents (a save's text, then that of the one before),
 * so that a buffer compared with a saved text compares documents instead.
 */
const recent: Known[] = [];
const RECENT = 2;

/** The document of `text`, as the editor shows it: without a byte-order mark. */
export function docOf(text: string): Text {
  return Text.of(withoutBom(text).split(LINE_BREAK));
}

export class DocText implements EditorText {
  private whole: string | null = null;

  private constructor(
    readonly doc: Text,
    private readonly base: Base,
  ) {}

  /** `text` as a document. */
  static of(text: string): DocText {
    const doc = docOf(text);
    return new DocText(doc, baseOf(text, doc));
  }

  /** `buffer` as a document: itself when it is one. */
  static from(buffer: EditBuffer): DocText {
    return buffer instanceof DocText
      ? buffer
      : DocText.of(typeof buffer === "string" ? buffer : buffer.text());
  }

  /** `text` as `doc`, which is known to hold it (the editor took it in as that). */
  static taken(text: string, doc: Text): DocText {
    return new DocText(doc, baseOf(text, doc));
  }

  /** The same buffer after a change: `doc`, compared with the same text as this one. */
  next(doc: Text): DocText {
    return doc === this.doc ? this : new DocText(doc, this.base);
  }

  text(): string {
    if (this.whole === null) {
      this.whole = this.doc.eq(this.base.doc)
        ? this.base.text
        : this.base.mark + this.doc.sliceString(0, this.doc.length, this.base.lineBreak);
      recent.unshift({ text: this.whole, doc: this.doc });
      recent.length = Math.min(recent.length, RECENT);
    }
    return this.whole;
  }

  holds(text: string): boolean {
    if (this.whole !== null) return this.whole === text;
    if (text === this.base.text) return this.doc.eq(this.base.doc);
    for (const known of recent) if (text === known.text) return this.doc.eq(known.doc);
    return this.text() === text;
  }
}
