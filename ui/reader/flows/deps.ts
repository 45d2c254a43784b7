// What the reader's flows are made over: the document source, the store, the
// render cache and the window's parts they reach.
import type { ThemeState } from "../../appearance/themeStore";
import type { Ask } from "../../dialog/questions";
import type { RenderCache } from "../../render/renderCache";
import type { DocRef, DocSource } from "../../sources/types";
import type { KeyStorage } from "../../platform/storage";
import type { Places } from "../places";
import type { RecentStore } from "../recent";
import type { ReaderAction, ReaderState } from "../store";

/** What the flows need of the document pane: where the reader is, and moves within it. */
export interface PanePlaces {
  scrollTop(): number;
  scrollTo(top: number): void;
  /** Scrolls to the place a fragment names and focuses it; false when none has that name. */
  goTo(fragment: string): boolean;
}

export interface FlowDeps {
  readonly fs: DocSource;
  readonly cache: RenderCache<DocRef>;
  /** The store's state as it is now. */
  readonly current: () => ReaderState;
  readonly dispatch: (action: ReaderAction) => void;
  /** The theme state as it is now. */
  readonly themes: () => ThemeState;
  /** Asks the user a question in the window's dialog. */
  readonly ask: Ask;
  /** Closes the window for good (after its close request was answered here). */
  readonly closeWindow: () => void;
  /** Where preferences are stored; null where the page has no storage. */
  readonly storage: KeyStorage | null;
  /** The memory between runs, where the source's refs last beyond this run. */
  readonly memory?: RecentStore | undefined;
  /** Prints the page (the print look shows the document alone). */
  readonly print?: () => void;
  /**
   * Lays out all of the document on show (only what is near the reader is
   * otherwise); resolves once it is in, its diagrams drawn.
   */
  readonly layOut?: () => Promise<void>;
  /** The document pane; without it nothing moves within a document and places are 0. */
  readonly pane?: PanePlaces;
  /** Where each document opens again; without it, at the top. */
  readonly places?: Places;
}
