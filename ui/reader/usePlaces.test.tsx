import { render } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { ArticleHandle } from "../article/articleHandle";
import type { DocRef } from "../sources/types";
import { settle } from "../testing/readerHarness";
import { Places } from "./places";
import { usePlaces } from "./usePlaces";

const doc: DocRef = { name: "long.md", path: "/d/long.md", ref: "/d/long.md" };

/** A view's handle whose article holds the ids of `ids`, and records where it was sent. */
function fakeHandle(ids: Set<string>) {
  const moves: (number | string)[] = [];
  const handle = {
    onLeave: () => () => {},
    onScroll: () => () => {},
    showing: () => "rendered",
    settled: () => Promise.resolve(),
    scrollTop: () => 0,
    scrollTo: (top: number) => void moves.push(top),
    goTo: (fragment: string) => {
      if (!ids.has(fragment)) return false;
      moves.push(fragment);
      return true;
    },
  };
  return { handle: handle as unknown as ArticleHandle, moves, ids };
}

function View(props: {
  handle: ArticleHandle;
  places: Places;
  content: unknown;
  partial: boolean;
}) {
  usePlaces(props.handle, props.places, doc, "rendered", props.content, props.partial);
  return null;
}

describe("usePlaces with a long document's beginning", () => {
  it("waits for the whole to take up a fragment the beginning lacks", async () => {
    const places = new Places();
    places.expect(doc, { fragment: "late" });
    const f = fakeHandle(new Set(["early"]));
    const view = render(<View handle={f.handle} places={places} content="beginning" partial />);
    await settle();
    expect(f.moves).toEqual([]);
    f.ids.add("late");
    view.rerender(<View handle={f.handle} places={places} content="whole" partial={false} />);
    await settle();
    expect(f.moves).toEqual(["late"]);
  });

  it("puts a document opened plainly at the top with its beginning, and leaves the reader there", async () => {
    const places = new Places();
    const f = fakeHandle(new Set());
    const view = render(<View handle={f.handle} places={places} content="beginning" partial />);
    await settle();
    expect(f.moves).toEqual([0, 0]);
    view.rerender(<View handle={f.handle} places={places} content="whole" partial={false} />);
    await settle();
    // The whole takes the reader's place in the beginning over: no move.
    expect(f.moves).toEqual([0, 0]);
  });
});
