import { describe, expect, it } from "vitest";
import {
  DIAGRAM_LINKS,
  DIAGRAM_STATEMENTS,
  DIAGRAM_TEXT,
  diagramSize,
  tooLargeToDraw,
} from "./diagramSize";

describe("diagramSize", () => {
  // A source, its links and its statements, in each kind's own arrows.
  it.each([
    ["flowchart chain", "graph TD\n  A --> B --> C\n  C -.-> D\n  D ==> E", 4, 4],
    ["semicolons", "graph LR; A-->B; B---C; C--oD", 3, 4],
    ["labels on links", "graph TD\n  A -- yes --> B\n  A -->|no| C", 3, 3],
    [
      "sequence messages",
      "sequenceDiagram\n  A->>B: hi\n  B-->>A: ok\n  A-x B: no\n  A-)B: later",
      4,
      5,
    ],
    ["classes", "classDiagram\n  A <|-- B\n  C *-- D\n  E ..> F\n  G o-- H", 4, 5],
    ["relations", "erDiagram\n  A ||--o{ B : has\n  B }|..|{ C : uses", 2, 3],
    ["comments and blank lines", "graph TD\n%% A --> B\n\n   \n  A --> B\n", 1, 2],
    ["no links", 'pie\n  "a" : 1\n  "b" : 2', 0, 3],
  ])("%s", (_name, source, links, statements) => {
    expect(diagramSize(source)).toEqual({ links, statements });
  });
});

describe("tooLargeToDraw", () => {
  const edges = (n: number) =>
    "graph TD\n" +
    Array.from({ length: n }, (_, i) => `  N${i % 50} --> N${(i * 7) % 50}`).join("\n");
  const tasks = (n: number) =>
    "gantt\n" + Array.from({ length: n }, (_, i) => `  t${i} : a${i}, 1d`).join("\n");
  it.each([
    ["a small flowchart", edges(10), null],
    ["links at the limit", edges(DIAGRAM_LINKS), null],
    [
      "one link past it",
      edges(DIAGRAM_LINKS + 1),
      `too large to draw here (${DIAGRAM_LINKS + 1} links; at most ${DIAGRAM_LINKS})`,
    ],
    ["statements at the limit", tasks(DIAGRAM_STATEMENTS - 1), null],
    [
      "statements past it",
      tasks(DIAGRAM_STATEMENTS),
      `too large to draw here (${DIAGRAM_STATEMENTS + 1} statements; at most ${DIAGRAM_STATEMENTS})`,
    ],
    [
      "a source too long",
      "graph TD\n  A[" + "x".repeat(DIAGRAM_TEXT) + "]",
      `too large to draw here (${DIAGRAM_TEXT + 14} characters; at most ${DIAGRAM_TEXT})`,
    ],
  ])("%s", (_name, source, why) => {
    expect(tooLargeToDraw(source)).toBe(why);
  });
});
