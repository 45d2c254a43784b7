// The flows' assembly: each flow comes from one factory, and what the
// factories share among themselves stays inside.
import { describe, expect, it } from "vitest";
import { FakeSource } from "../../testing/fakeSource";
import { flowStore } from "../../testing/flowStore";
import { createDocumentFlows } from "./documents";
import { createReaderFlows } from ".";
import { createMemoryFlows } from "./memory";
import { createNavigationFlows } from "./navigation";
import { createOutputFlows } from "./output";
import { createViewFlows } from "./view";

describe("the reader's flows", () => {
  it("take each flow from one factory alone, and keep the documents' own steps inside", () => {
    const { deps } = flowStore(new FakeSource());
    const documents = createDocumentFlows(deps);
    const parts = [
      documents,
      createNavigationFlows(deps, documents),
      createMemoryFlows(deps, documents),
      createOutputFlows(deps),
      createViewFlows(deps),
    ];
    const names = parts.flatMap((part) => Object.keys(part));
    expect(names.filter((name, i) => names.indexOf(name) !== i)).toEqual([]);
    const flows = Object.keys(createReaderFlows(deps));
    expect(names.filter((name) => !flows.includes(name))).toEqual(["afterEdits", "openAt"]);
  });
});
