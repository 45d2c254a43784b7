// What the window shows first: the documents it was started with (or, where
// nothing was named, the folder and document it showed last), loaded and
// rendered before the page paints, so that the first screen the page draws
// is the document.
import type { LaunchOpen } from "../shell/launch";
import { planDrop } from "../platform/pageDrops";
import type { ReaderAction } from "../reader/store";
import type { HtmlDocument } from "../render/document";
import type { RenderOutcome } from "../render/renderAsync";
import type { FirstRender, MarkdownRenderService, Preview } from "../render/renderCache";
import type { DocRef, FolderResult } from "../sources/types";
import { messages } from "../reader/status";
import { isMarkdownName } from "../text/names";
import type { LoadedDoc } from "../reader/outsideChanges";
import { mark } from "./timeline";

/**
 * The reader window's start: its state as these actions leave it, and the
 * opened Markdown document's render as far as it came before the first paint
 * (`rendered` null for plain text, a failed read or nothing; a long
 * document's beginning as the `preview` while the rest renders).
 */
export interface StartDoc extends FirstRender<DocRef> {
  /** Applied to the initial state in order, through the window's reducer. */
  readonly actions: readonly ReaderAction[];
}

export const EMPTY_START: StartDoc = { actions: [], rendered: null };

/**
 * What a start where nothing was named waits for what it opens again: one
 * that takes longer (a large document, a slow disk) starts empty, and the
 * reader's own reopening opens it once the window shows.
 */
export const REOPEN_WAIT_MS = 2000;

export interface StartDeps {
  readonly renderer: MarkdownRenderService;
  /** Loads a document as opening it does: version first, then the text. */
  readonly load: (doc: DocRef) => Promise<LoadedDoc>;
  /** Where nothing was named at start: what to show again, if anything (see `Reopen`). */
  readonly reopen?: () => Promise<Reopen | null>;
  /** How long the first paint waits for that (ms; REOPEN_WAIT_MS unless given). */
  readonly reopenWait?: number;
  /** Renders as extended Markdown (the stored mode the window's cache starts in). */
  readonly extended?: boolean;
}

/**
 * What was open when the window last showed it, to open again before the
 * first paint as well: the folder (its ref, scanned again by `scan`) and the
 * document, either of them null.
 */
export interface Reopen {
  readonly folder: string | null;
  readonly doc: DocRef | null;
  readonly scan: (ref: string) => Promise<FolderResult | null>;
}

/** A load already done elsewhere (by the host), or one still to do. */
type Loaded =
  { readonly ok: true; readonly doc: LoadedDoc } | { readonly ok: false; reason: unknown };

async function loadNow(load: StartDeps["load"], doc: DocRef): Promise<Loaded> {
  try {
    return { ok: true, doc: await load(doc) };
  } catch (reason) {
    return { ok: false, reason };
  }
}

function loadedOf(read: NonNullable<LaunchOpen["read"]>): Loaded {
  return "error" in read
    ? { ok: false, reason: read.error }
    : { ok: true, doc: { text: read.text, version: read.version } };
}

/** What `promise` answers within `ms`; `late` when it takes longer. */
function within<T>(promise: Promise<T>, ms: number, late: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<T>((resolve) => (timer = setTimeout(() => resolve(late), ms)));
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

/** The actions and render of opening `doc` as `loaded`. */
async function opening(doc: DocRef, loaded: Loaded, deps: StartDeps): Promise<StartDoc> {
  const { renderer } = deps;
  const extended = deps.extended ?? false;
  if (!loaded.ok)
    return { actions: [{ type: "readFailed", doc, reason: loaded.reason }], rendered: null };
  const { text, version } = loaded.doc;
  const actions: ReaderAction[] = [{ type: "opened", doc, text, version }];
  if (!isMarkdownName(doc.name)) return { actions, rendered: null };
  // A long text's beginning, when it comes first, is what the first paint shows.
  let previewed: (document: HtmlDocument) => void = () => {};
  const preview = new Promise<HtmlDocument>((resolve) => (previewed = resolve));
  const rest = renderer.render(text, extended, (document) => previewed(document));
  const first = await Promise.race([
    rest,
    preview.then((document): Preview<DocRef> => ({ doc, text, document, rest })),
  ]);
  mark("rendered");
  if ("rest" in first) return { actions, rendered: null, preview: first };
  return { actions, ...done(doc, text, first, actions) };
}

/** The start's render of `text` of `doc` as `outcome` ended it (a stop said in `actions`). */
function done(
  doc: DocRef,
  text: string,
  outcome: RenderOutcome,
  actions: ReaderAction[],
): FirstRender<DocRef> {
  if (outcome.type === "superseded") return { rendered: null };
  if (outcome.type === "stopped") {
    actions.push({ type: "say", status: messages.renderStopped() });
    return { rendered: { doc, text, document: { kind: "plain", text }, stopped: outcome.reason } };
  }
  return { rendered: { doc, text, document: outcome.doc, stopped: null } };
}

/**
 * The start where nothing was named: what `deps.reopen` names, all of it or
 * nothing, in time. A folder or document that is gone or unreadable leaves the
 * start empty; the reader's own reopening then says what is gone, as it always did.
 */
function reopening(deps: StartDeps): Promise<StartDoc> {
  return within(reopened(deps), deps.reopenWait ?? REOPEN_WAIT_MS, EMPTY_START);
}

async function reopened(deps: StartDeps): Promise<StartDoc> {
  let again: Reopen | null;
  try {
    again = (await deps.reopen?.()) ?? null;
  } catch {
    return EMPTY_START;
  }
  if (!again || (!again.folder && !again.doc)) return EMPTY_START;
  const actions: ReaderAction[] = [];
  if (again.folder) {
    const folder = await again.scan(again.folder).catch(() => null);
    if (!folder) return EMPTY_START;
    actions.push({ type: "folderOpened", folder });
  }
  if (!again.doc) return { actions, rendered: null };
  const loaded = await loadNow(deps.load, again.doc);
  if (!loaded.ok) return EMPTY_START;
  const start = await opening(again.doc, loaded, deps);
  return { ...start, actions: [...actions, ...start.actions] };
}

/**
 * The start for `launch`: as a drop of the host (the folder first, then the
 * first document, no warning for a drop that yields nothing), with the read
 * the host already made. Never fails: a failed read is the read's warning.
 */
export async function prepareStart(launch: LaunchOpen | null, deps: StartDeps): Promise<StartDoc> {
  if (!launch) return reopening(deps);
  const plan = planDrop(launch.drop, null);
  const folder: ReaderAction[] = plan.folder
    ? [{ type: "folderDropped", folder: plan.folder }]
    : [];
  if (!plan.open) return { actions: folder, rendered: null };
  const loaded = launch.read ? loadedOf(launch.read) : await loadNow(deps.load, plan.open);
  const start = await opening(plan.open, loaded, deps);
  return { ...start, actions: [...folder, ...start.actions] };
}
