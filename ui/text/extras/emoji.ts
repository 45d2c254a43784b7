// Emoji shortcodes (":tada:") as the emoji of the gemoji list. A short pattern
// finds where a shortcode may start and a table lookup decides, instead of one
// pattern of every name, which JavaScriptCore runs slowly at every run of text.
// Code spans and blocks never reach an inline extension, so codes in code stay.
import { nameToEmoji } from "gemoji";
import type { MarkedExtension, Tokens } from "marked";

const SHORTCODE = /^:([+\w-]+):/;

/** The emoji a shortcode name stands for, or undefined for an unknown name. */
export function emojiFor(name: string): string | undefined {
  return Object.hasOwn(nameToEmoji, name) ? nameToEmoji[name] : undefined;
}

interface EmojiToken extends Tokens.Generic {
  readonly type: "emoji";
  readonly emoji: string;
}

/**
 * The shortcode extension, looking for shortcodes where `candidate` (the
 * detection's pattern, handed in: this chunk loads into the render worker
 * later and must not import the worker's own modules) finds one; unknown
 * codes stay text.
 */
export function emojiExtension(candidate: RegExp): MarkedExtension {
  return {
    extensions: [
      {
        name: "emoji",
        level: "inline",
        start: (src: string) => {
          const at = src.search(candidate);
          return at < 0 ? undefined : at;
        },
        tokenizer: (src: string): EmojiToken | undefined => {
          const m = SHORTCODE.exec(src);
          const emoji = m ? emojiFor(m[1]!) : undefined;
          return m && emoji ? { type: "emoji", raw: m[0], emoji } : undefined;
        },
        renderer: (token) => (token as EmojiToken).emoji,
      },
    ],
  };
}
