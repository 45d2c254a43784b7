import { describe, expect, it } from "vitest";
import type { HostBridge } from "../sources/types";
import { NO_LAUNCH, takeLaunch, type Launch } from "./launch";

/** A bridge answering "shell:launch.take" with `answer` (an Error: a refusal). */
function bridgeAnswering(answer: unknown): HostBridge & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    invoke(command: string) {
      calls.push(command);
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
  } as HostBridge & { calls: string[] };
}

const folder = { root: "/notes", tree: [] };

describe("takeLaunch", () => {
  it("maps the host's answer, and starts empty on anything unusable", async () => {
    const cases: [string, unknown, Launch][] = [
      ["a refusal", new Error("not allowed"), NO_LAUNCH],
      ["no answer", null, NO_LAUNCH],
      ["not an object", "yes", NO_LAUNCH],
      ["nothing named", { open: null, timeline: false }, NO_LAUNCH],
      [
        "nothing named, marks wanted",
        { open: null, timeline: true },
        { open: null, timeline: true },
      ],
      ["a drop without docs", { open: { drop: {}, read: null }, timeline: false }, NO_LAUNCH],
      [
        "a document read",
        {
          open: {
            drop: { docs: [{ name: "a.md", path: "/d/a.md" }], folder: null },
            read: { text: "# A", version: "v1" },
          },
          timeline: false,
        },
        {
          open: {
            drop: { docs: [{ name: "a.md", path: "/d/a.md", ref: "/d/a.md" }] },
            read: { text: "# A", version: "v1" },
          },
          timeline: false,
        },
      ],
      [
        "a folder, and a document with an exact form",
        {
          open: {
            drop: { docs: [{ name: "caf\ufffd.md", path: "/d/caf\ufffd.md", ref: "\0x" }], folder },
            read: { error: "not valid UTF-8" },
          },
          timeline: true,
        },
        {
          open: {
            drop: { docs: [{ name: "caf\ufffd.md", path: "/d/caf\ufffd.md", ref: "\0x" }], folder },
            read: { error: "not valid UTF-8" },
          },
          timeline: true,
        },
      ],
      [
        "a read left out",
        { open: { drop: { docs: [], folder } }, timeline: false },
        { open: { drop: { docs: [], folder }, read: null }, timeline: false },
      ],
    ];
    for (const [name, answer, launch] of cases) {
      const bridge = bridgeAnswering(answer);
      expect(await takeLaunch(bridge), name).toEqual(launch);
      expect(bridge.calls, name).toEqual(["shell:launch.take"]);
    }
  });
});
