import { render, waitFor } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { ArticleHandle } from "./article/articleHandle";
import { DocumentView, type DocumentViewProps } from "./DocumentView";
import { loadEditor } from "./editor/loadEditor";
import { describeHtml } from "../render/document";

const doc = { name: "a.md", path: "/d/a.md", ref: "/d/a.md" };

function props(over: Partial<DocumentViewProps>): DocumentViewProps {
  return {
    doc,
    shown: "# A\n",
    buffer: null,
    editing: false,
    view: "rendered",
    zoom: 100,
    working: null,
    article: describeHtml("<h1>A</h1>\n"),
    onInput: () => {},
    handle: new ArticleHandle(),
    onShownAsText: () => {},
    ...over,
  };
}

describe("DocumentView's article handle", () => {
  it("shows the handle what the pane shows, view by view", async () => {
    const handle = new ArticleHandle();
    const { rerender } = render(<DocumentView {...props({ handle })} />);
    expect(handle.showing()).toBe("rendered");
    expect(handle.headings()).toMatchObject([{ level: 1, id: "a" }]);
    expect(handle.headingElement(0)?.id).toBe("user-content-a");
    await handle.settled();

    rerender(<DocumentView {...props({ handle, view: "raw" })} />);
    expect(handle.showing()).toBe("raw");
    expect(handle.searchText()).toBe("# A\n");

    rerender(<DocumentView {...props({ handle, view: "raw", editing: true, buffer: "# A\n" })} />);
    expect(handle.showing()).toBe("editor");
    await loadEditor();
    await waitFor(() => expect(handle.editor()).not.toBeNull());
    const editor = handle.editor()!;
    expect(editor.content().slice(0, 4)).toBe("# A\n");
    expect(document.activeElement?.closest(".editor")).not.toBeNull();

    rerender(<DocumentView {...props({ handle, doc: null })} />);
    expect(handle.showing()).toBeNull();
  });

  it("shows a plain article as its text in one preformatted block", () => {
    const handle = new ArticleHandle();
    render(<DocumentView {...props({ handle, article: { kind: "plain", text: "a <b>\n" } })} />);
    expect(handle.searchText()).toBe("a <b>\n");
    expect(document.querySelector("article.doc > pre.ivrel-plain")?.textContent).toBe("a <b>\n");
  });
});
