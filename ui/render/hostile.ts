// Generated Markdown that a naive renderer chokes on: deep nesting overflows
// the stack, and some patterns take far longer than any reader would wait.

export interface HostileCase {
  readonly name: string;
  readonly text: string;
}

/** The pathological set, each under 1 MB. */
export function hostileDocuments(): HostileCase[] {
  return [
    { name: "deep block quotes", text: "> ".repeat(50_000) + "x\n" },
    { name: "nested emphasis", text: "*a ".repeat(4000) + "b" + " a*".repeat(4000) },
    {
      name: "deep lists",
      text: Array.from({ length: 600 }, (_, i) => " ".repeat(i * 2) + "- x").join("\n"),
    },
    {
      name: "long backtick runs",
      text: Array.from({ length: 1400 }, (_, i) => "`".repeat(i + 1)).join(" "),
    },
    { name: "many brackets", text: "[a](<".repeat(190_000) },
  ];
}
