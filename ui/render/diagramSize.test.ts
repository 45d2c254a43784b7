import { describe, expect, it } from "vitest";
import {
  DIAGRAM_LINKS,
  DIAGRAM_STATEMENTS,
  DIAGRAM_TEXT,
  IN_PAGE,
  OFF_PAGE,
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

  // Off the page the same counts meet larger limits; on the page the smaller ones hold.
  const { links, statements, text } = OFF_PAGE;
  it.each([
    ["links at the limit, on the page", edges(links), IN_PAGE, `${links} links; at most 40`],
    ["links at the limit", edges(links), OFF_PAGE, null],
    ["one link past it", edges(links + 1), OFF_PAGE, `${links + 1} links; at most ${links}`],
    ["statements at the limit", tasks(statements - 1), OFF_PAGE, null],
    [
      "statements past it",
      tasks(statements),
      OFF_PAGE,
      `${statements + 1} statements; at most ${statements}`,
    ],
    ["a source at the limit", "pie\n" + "x".repeat(text - 4), OFF_PAGE, null],
    [
      "a source too long",
      "pie\n" + "x".repeat(text - 3),
      OFF_PAGE,
      `${text + 1} characters; at most ${text}`,
    ],
  ])("off the page: %s", (_name, source, limits, why) => {
    expect(tooLargeToDraw(source, limits)).toBe(why && `too large to draw here (${why})`);
  });
});
