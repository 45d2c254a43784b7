import { render } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { ArticleHandle } from "../document/article/articleHandle";
import type { DocRef } from "../sources/types";
import { settle } from "../testing/readerHarness";
import { Places } from "./places";
import { PLACES_KEY, SavedPlaces } from "./savedPlaces";
import { placeNow, returnTo, usePlaces } from "./usePlaces";

const doc: DocRef = { name: "long.md", path: "/d/long.md", ref: "/d/long.md" };

/** What a fake view shows: fragment ids, headings, the heading at its top and where that is. */
interface FakeView {
  readonly ids?: Set<string>;
  readonly headings?: readonly HTMLElement[];
  readonly top?: HTMLElement;
  readonly topOf?: number;
}

/**
 * A view's handle over `view`, scrolled 900 down, that records where it was
 * sent: offsets, fragments, headings by their text, moves by an offset.
 */
function fakeHandle(view: FakeView = {}) {
  const moves: (number | string)[] = [];
  const ids = view.ids ?? new Set<string>();
  const handle = {
    onLeave: () => () => {},
    onScroll: () => () => {},
    showing: () => "rendered",
    settled: () => Promise.resolve(),
    scrollTop: () => 900,
    scrollTo: (t: number | HTMLElement) =>
      void moves.push(typeof t === "number" ? t : t.textContent!),
    scrollBy: (d: number) => void moves.push(`by ${d}`),
    goTo: (fragment: string) => {
      if (!ids.has(fragment)) return false;
      moves.push(fragment);
      return true;
    },
    byId: (id: string) => view.headings?.find((h) => h.id === id) ?? null,
    headings: () =>
      (view.headings ?? []).map((h) => ({ level: 2, id: h.id.replace("user-content-", "") })),
    headingAtTop: () => (view.top ? (view.headings ?? []).indexOf(view.top) : null),
    headingTop: () => view.topOf ?? null,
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
    const f = fakeHandle({ ids: new Set(["early"]) });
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
    const f = fakeHandle();
    const view = render(<View handle={f.handle} places={places} content="beginning" partial />);
    await settle();
    expect(f.moves).toEqual([0, 0]);
    view.rerender(<View handle={f.handle} places={places} content="whole" partial={false} />);
    await settle();
    // The whole takes the reader's place in the beginning over: no move.
    expect(f.moves).toEqual([0, 0]);
  });
});

/** A heading element as the page gives it: its id prefixed, its text. */
function heading(id: string, text: string): HTMLElement {
  const h = document.createElement("h2");
  h.id = `user-content-${id}`;
  h.textContent = text;
  return h;
}

describe("returnTo", () => {
  const use = heading("use", "Use  it");
  it.each([
    // place kept, changed since, moves, what the reader is back at
    [{ heading: "use", offset: 40 }, false, ["Use  it", "by 40"], "Use it"],
    [{ heading: "use", offset: 40 }, true, ["Use  it"], "Use it"],
    [{ heading: "gone", offset: 40 }, false, [0], null],
    [{ heading: null, offset: 300 }, false, [300], "long.md"],
    [{ heading: null, offset: 300 }, true, [0], null],
    [{ heading: null, offset: 0 }, false, [0], null],
  ])("takes %j (changed: %s) to %j", (kept, changed, moves, said) => {
    const h = fakeHandle({ headings: [use] });
    const saved = { view: "rendered" as const, version: "v1", ...kept };
    expect(returnTo(h.handle, doc, saved, changed)).toBe(said);
    expect(h.moves).toEqual(moves);
  });
});

describe("placeNow", () => {
  const use = heading("use", "Use");
  it.each([
    // heading at the top, its top below the pane's, place
    [use, -35.4, { heading: "use", offset: 35 }],
    [use, 5, { heading: "use", offset: 0 }],
    // The first heading in sight but below the top: the place is the offset.
    [use, 120, { heading: null, offset: 900 }],
    [undefined, undefined, { heading: null, offset: 900 }],
  ])("with %s at %d is %j", (top, topOf, place) => {
    const at = { ...(top ? { top } : {}), ...(topOf === undefined ? {} : { topOf }) };
    const h = fakeHandle({ headings: [use], ...at });
    expect(placeNow(h.handle, "rendered", "v1")).toEqual({
      view: "rendered",
      version: "v1",
      ...place,
    });
  });
});

describe("usePlaces between runs", () => {
  function Shown(props: {
    handle: ArticleHandle;
    places: Places;
    content: unknown;
    onReturn: (at: string) => void;
  }) {
    usePlaces(props.handle, props.places, doc, "rendered", props.content, false, {
      version: "v1",
      onReturn: props.onReturn,
    });
    return null;
  }

  it("takes a document back where an earlier run left it and says so once", async () => {
    const stored = JSON.stringify({
      [doc.ref as string]: { view: "rendered", heading: "use", offset: 40, version: "v1" },
    });
    const storage = {
      getItem: (k: string) => (k === PLACES_KEY ? stored : null),
      setItem: () => {},
    };
    const places = new Places(new SavedPlaces(storage, () => []));
    const h = fakeHandle({ headings: [heading("use", "Use")] });
    const said: string[] = [];
    const onReturn = (at: string) => void said.push(at);
    const view = render(
      <Shown handle={h.handle} places={places} content="a" onReturn={onReturn} />,
    );
    await settle();
    expect(h.moves).toEqual(["Use", "by 40"]);
    expect(said).toEqual(["Use"]);
    // The same document read again keeps its place, and nothing more is said.
    view.rerender(<Shown handle={h.handle} places={places} content="b" onReturn={onReturn} />);
    await settle();
    expect(h.moves).toEqual(["Use", "by 40"]);
    expect(said).toEqual(["Use"]);
  });
});
