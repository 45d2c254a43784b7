// Find in Folder's session: whether the pane is open, the query and its
// toggles, the search under way (one at a time: a new query or a closed pane
// stops it), its results, and the line chosen among them. One per window; it
// owns this state and tells its listeners of each change.
import type {
  DocSource,
  FolderFindBatch,
  FolderQuery,
  FolderResult,
  FolderSearch,
  UnsavedText,
} from "../sources/types";
import type { KeyStorage } from "../platform/storage";
import { isEmptyQuery, readToggles, writeToggles, type FolderToggles } from "./options";
import { finished, lineAt, lineCount, NO_RESULTS, withBatch, type FolderResults } from "./results";

export interface FolderFindState {
  readonly open: boolean;
  readonly query: FolderQuery;
  /** Null while nothing was searched for. */
  readonly results: FolderResults | null;
  /** Why the query finds nothing at all (a pattern that does not compile), shown under the field. */
  readonly error: string | null;
  /** This folder cannot be searched here. */
  readonly unavailable: boolean;
  /** The folder changed since the results were found: they are not shown. */
  readonly stale: boolean;
  /** The chosen line, counted through the results; -1 for none. */
  readonly selected: number;
  /** Counts the requests to put the focus in the field. */
  readonly focus: number;
}

/** The timers the session waits with; the page's own by default. */
export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const pageTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** How long typing may pause before the query is searched. */
export const TYPING_PAUSE_MS = 120;

export interface FolderFindDeps {
  readonly fs: DocSource;
  readonly storage: KeyStorage | null;
  /** The unsaved texts of the moment (the open document's edits), searched instead of their files. */
  readonly unsaved: () => readonly UnsavedText[];
  readonly timers?: Timers;
}

/** The message of a failed search, as the page shows it. */
function messageOf(reason: unknown): string {
  if (typeof reason === "string") return reason;
  return reason instanceof Error ? reason.message : String(reason);
}

export class FolderFindSession {
  private state: FolderFindState;
  private readonly listeners = new Set<() => void>();
  private folder: FolderResult | null = null;
  private running: { readonly id: number; readonly search: FolderSearch } | null = null;
  private searches = 0;
  private typing: unknown = null;
  /** Batches waiting their turn, the task that takes the next, and what runs once they are in. */
  private inbox: FolderFindBatch[] = [];
  private taking: unknown = null;
  private ending: (() => void) | null = null;
  private readonly timers: Timers;

  constructor(private readonly deps: FolderFindDeps) {
    this.timers = deps.timers ?? pageTimers;
    this.state = {
      open: false,
      query: { query: "", ...readToggles(deps.storage) },
      results: null,
      error: null,
      unavailable: false,
      stale: false,
      selected: -1,
      focus: 0,
    };
  }

  /** The state now; a new object after each change. */
  get(): FolderFindState {
    return this.state;
  }

  /** Calls `listener` after each change; answers the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * The folder on show. Another folder clears the results (and searches it
   * when the pane is open); the same folder changed on disk makes the results
   * stale; none closes the pane.
   */
  setFolder(folder: FolderResult | null): void {
    const before = this.folder;
    this.folder = folder;
    if (folder === before) return;
    if (!folder) {
      this.close();
      this.update({ results: null, stale: false, error: null, unavailable: false, selected: -1 });
      return;
    }
    if (before && before.path !== undefined && before.path === folder.path) {
      if (this.state.results || this.running) {
        this.stop();
        this.update({ stale: true, selected: -1 });
      }
      return;
    }
    this.stop();
    this.update({ results: null, stale: false, error: null, unavailable: false, selected: -1 });
    if (this.state.open) this.search();
  }

  /**
   * Opens the pane (or asks for the focus again); false, changing nothing,
   * when no folder is open. Results already found show again unless stale.
   */
  open(): boolean {
    if (!this.folder) return false;
    const wasOpen = this.state.open;
    this.update({ open: true, focus: this.state.focus + 1 });
    if (!wasOpen && !this.state.results && !isEmptyQuery(this.state.query)) this.search();
    return true;
  }

  /** Closes the pane and stops the search; the tree shows again. */
  close(): void {
    if (!this.state.open) return;
    const searching = this.running !== null;
    this.stop();
    // A search cut short by closing is no result to show again.
    this.update(searching ? { open: false, results: null, selected: -1 } : { open: false });
  }

  setQuery(query: string): void {
    if (query === this.state.query.query) return;
    this.update({ query: { ...this.state.query, query } });
    this.later(() => this.search(), TYPING_PAUSE_MS);
  }

  setToggles(toggles: Partial<FolderToggles>): void {
    const query = { ...this.state.query, ...toggles };
    writeToggles(this.deps.storage, query);
    this.update({ query });
    this.search();
  }

  /** Searches the query now (after a change of the folder, or Enter before the pause is over). */
  search(): void {
    this.later(null, 0);
    this.stop();
    const folder = this.folder;
    const query = this.state.query;
    if (!folder || isEmptyQuery(query)) {
      this.update({ results: null, error: null, stale: false, unavailable: false, selected: -1 });
      return;
    }
    const id = ++this.searches;
    const current = () => this.running?.id === id;
    const search =
      this.deps.fs.findInFolder?.(folder, query, this.deps.unsaved(), (batch) => {
        if (current()) this.took(batch);
      }) ?? null;
    if (!search) {
      this.update({ results: null, error: null, stale: false, unavailable: true, selected: -1 });
      return;
    }
    this.running = { id, search };
    this.update({
      results: NO_RESULTS,
      error: null,
      stale: false,
      unavailable: false,
      selected: -1,
    });
    search.done.then(
      (summary) => {
        if (!current()) return;
        this.afterBatches(() => {
          this.running = null;
          this.update({ results: finished(this.state.results ?? NO_RESULTS, summary) });
        });
      },
      (reason: unknown) => {
        if (!current()) return;
        this.running = null;
        this.update({ results: null, error: messageOf(reason) });
      },
    );
  }

  /** Whether a search is under way. */
  searching(): boolean {
    return this.running !== null;
  }

  /** Moves the chosen line by `by`, within the lines shown. */
  move(by: number): void {
    const results = this.state.results;
    const count = results && !this.state.stale ? lineCount(results) : 0;
    if (count === 0) return;
    const from = this.state.selected;
    const to = from < 0 ? (by > 0 ? 0 : count - 1) : Math.max(0, Math.min(count - 1, from + by));
    if (to !== from) this.update({ selected: to });
  }

  select(index: number): void {
    if (index !== this.state.selected) this.update({ selected: index });
  }

  /**
   * Enter in the field: the chosen line to open, or null after searching
   * instead (the query was typed but not searched yet, or nothing is shown).
   */
  submit(): ReturnType<FolderFindSession["chosen"]> {
    if (this.typing !== null || !this.state.results || this.state.stale) {
      this.search();
      return null;
    }
    return this.chosen();
  }

  /** The chosen line (the first when none is), with its document; null when none is shown. */
  chosen() {
    const results = this.state.results;
    if (!results || this.state.stale) return null;
    return lineAt(results, Math.max(0, this.state.selected));
  }

  /**
   * Takes in a batch. Batches that come in a burst are taken one per task,
   * so that the page paints and answers input between them; the end of the
   * search waits for them.
   */
  private took(batch: FolderFindBatch): void {
    if (this.taking !== null) {
      this.inbox.push(batch);
      return;
    }
    this.update({ results: withBatch(this.state.results ?? NO_RESULTS, batch) });
    this.taking = this.timers.set(() => this.takeNext(), 0);
  }

  private takeNext(): void {
    this.taking = null;
    const next = this.inbox.shift();
    if (next) {
      this.took(next);
      return;
    }
    const end = this.ending;
    this.ending = null;
    end?.();
  }

  /** Runs `end` once every batch taken so far is in. */
  private afterBatches(end: () => void): void {
    if (this.taking === null) end();
    else this.ending = end;
  }

  private stop(): void {
    this.later(null, 0);
    const running = this.running;
    this.running = null;
    running?.search.cancel();
    if (this.taking !== null) this.timers.clear(this.taking);
    this.taking = null;
    this.inbox = [];
    this.ending = null;
  }

  /** Runs `fn` after `ms`, replacing what waited; null only clears. */
  private later(fn: (() => void) | null, ms: number): void {
    if (this.typing !== null) this.timers.clear(this.typing);
    this.typing = fn
      ? this.timers.set(() => {
          this.typing = null;
          fn();
        }, ms)
      : null;
  }

  private update(change: Partial<FolderFindState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
