// Helpers for tests that drive the whole reader window with a fake source.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { expect } from "vitest";
import { ReaderApp } from "../ReaderApp";
import type { MarkdownRenderService } from "../render/renderCache";
import type { DocRef, DocSource } from "../sources/types";
import { FakeSource, syncRenderer } from "./fakeSource";
import type { EditorView } from "@codemirror/view";
import type {} from "../document/editor/codeEditor";
import { loadEditor } from "../document/editor/loadEditor";

export const START = "Open a file, a folder, or drop one anywhere.";

type Mounted<S, R> = { fs: S; renderer: R; view: ReturnType<typeof render> };

/** Mounts the reader window on `fs`, rendering with `renderer` (at once, by default). */
export function setup<S extends DocSource = FakeSource>(
  fs?: S,
): Mounted<S, ReturnType<typeof syncRenderer>>;
export function setup<S extends DocSource, R extends MarkdownRenderService>(
  fs: S,
  renderer: R,
): Mounted<S, R>;
export function setup(
  fs: DocSource = new FakeSource(),
  renderer: MarkdownRenderService = syncRenderer(),
): Mounted<DocSource, MarkdownRenderService> {
  const view = render(<ReaderApp fs={fs} renderer={renderer} />);
  return { fs, renderer, view };
}

export const q = <E extends Element = HTMLElement>(selector: string) =>
  document.querySelector<E>(selector);
export const qa = <E extends Element = HTMLElement>(selector: string) => [
  ...document.querySelectorAll<E>(selector),
];
export const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });
export const maybeButton = (name: string) =>
  screen.queryByRole<HTMLButtonElement>("button", { name });
export const status = () => [
  q(".status-text")?.textContent,
  q("footer.status")?.getAttribute("data-tone"),
];

/** Opens `doc` through the file dialog and waits until it shows. */
export async function open(fs: FakeSource, doc: DocRef) {
  fs.picks.push(doc);
  fireEvent.click(button("Open file…"));
  await waitFor(() => expect(q(".status-text")?.textContent).toBe(doc.path));
}

/** The editor's view, once its chunk is in and it shows. */
export async function editorView(): Promise<EditorView> {
  // The chunk's first load is the slow part, and takes as long as it takes.
  await loadEditor();
  let view: EditorView | undefined;
  await waitFor(() => {
    view = q(".editor")?.editorView;
    expect(view).toBeDefined();
  });
  return view!;
}

/** What the editor holds; undefined while none shows. */
export const editorText = () => q(".editor")?.editorView?.state.doc.toString();

/** Replaces the editor's whole text as typing over a selection of all of it would. */
export async function typeInEditor(text: string) {
  const view = await editorView();
  act(() => {
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: text },
      userEvent: "input.type",
    });
  });
}

/** Starts editing the open document and types `text` into the editor. */
export async function editTo(text: string) {
  if (!q(".editor")) {
    fireEvent.click(button("Raw"));
    fireEvent.click(button("Edit"));
  }
  await typeInEditor(text);
}

/** Lets pending promises and the renders they cause complete. */
export async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}
