// The document source under the desktop host: each operation is one host
// command over the page-side bridge; failures pass on the host's message.
import type {
  DocChangedPayload,
  FileDropPayload,
  FolderChangedPayload,
  ImageRefusedPayload,
  FolderFindPayload,
  HostFoundDoc,
  MenuCommandPayload,
  ShellEvent,
} from "../shell/events";
import { totalsOf } from "../folderFind/results";
import { shownPath } from "./exactPath";
import { fileUrlOf, refOfFileUrl } from "./fileUrl";
import type {
  DiskChange,
  DocImages,
  DocRef,
  DocSource,
  DropResult,
  FolderChanges,
  ExportPlace,
  FolderFindBatch,
  FolderFindSummary,
  FolderQuery,
  FolderResult,
  FolderSearch,
  FoundDoc,
  HostBridge,
  LinkTarget,
  SaveOutcome,
  TreeNode,
  UnsavedText,
} from "./types";

/**
 * The host's image space on the page's own origin: local images by path
 * ("file" and the path, its bytes escaped as in a file: URL) and web images
 * the host fetches ("web/" and the escaped address). The page's policy
 * already allows its own origin, so it needs nothing more.
 */
export const IMAGE_SPACE = "/.image/";

/** A document the host accepted from a drop. */
interface DocResult {
  readonly name: string;
  /** As shown. */
  readonly path: string;
  /** The exact form, present only when the path is not UTF-8 (then it differs from `path`). */
  readonly ref?: string;
}

/** The host's answer to `ingest_paths`. */
export interface IngestResult {
  readonly docs: readonly DocResult[];
  readonly folder: FolderResult | null;
}

type EventsModule = typeof import("../shell/events");

/** The part of `path` after its last "/", or the whole path when it has none. */
export function basename(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function docAt(name: string, path: string, ref: string = path): DocRef {
  return { name, path, ref };
}

function expectStringOrNull(answer: unknown, command: string): string | null {
  if (answer === null || typeof answer === "string") return answer;
  throw new Error(`${command} answered ${JSON.stringify(answer)}`);
}

/**
 * Maps the host's `IngestResult` to a `DropResult`: refs are the paths, or
 * their exact forms where the host gave one; a null folder is left out.
 */
export function dropResultOf(ingest: IngestResult): DropResult {
  const docs = ingest.docs.map((d) => docAt(d.name, d.path, d.ref));
  return ingest.folder ? { docs, folder: ingest.folder } : { docs };
}

/** `ref` without its last `count` components ("/" when nothing is left of the path). */
function parentOf(ref: string, count: number): string {
  let out = ref;
  for (let i = 0; i < count; i++) out = out.slice(0, Math.max(0, out.lastIndexOf("/")));
  return out === "" || out === "\0" ? `${out}/` : out;
}

/**
 * The exact path of a scanned folder, read from its entries: every entry's
 * path is the folder's and the names below it joined by "/", and a file's ref
 * keeps the exact bytes. Null for a folder without entries.
 */
export function folderRefOf(folder: FolderResult): string | null {
  let nodes: readonly TreeNode[] = folder.tree;
  for (let depth = 1; nodes.length > 0; depth++) {
    const file = nodes.find((n) => n.kind === "file");
    if (file) return typeof file.ref === "string" ? parentOf(file.ref, depth) : null;
    const dir = nodes[0]!;
    nodes = dir.kind === "dir" ? dir.children : [];
  }
  return null;
}

/** The longest a finished search waits for the batches its answer counts. */
const LATE_BATCHES_MS = 2000;

/** A host's found document as the window's: its `DocRef` made as a tree entry's is. */
export function foundDocOf(d: HostFoundDoc): FoundDoc {
  const found: FoundDoc = {
    doc: docAt(d.name, d.path, d.ref),
    dir: d.dir,
    count: d.count,
    matches: d.matches,
    found: d.found,
  };
  return {
    ...found,
    ...(d.error === undefined ? {} : { error: d.error }),
    ...(d.continued ? { continued: true } : {}),
  };
}

/** The document being watched and who hears of its changes. */
interface Watched {
  readonly path: string;
  readonly onChange: (change: DiskChange) => void;
  readonly onUnfollowed?: (() => void) | undefined;
}

/** The folder being watched and who hears of its changes. */
interface WatchedFolder {
  readonly path: string;
  readonly onChange: (changes: FolderChanges) => void;
  readonly onUnfollowed?: (() => void) | undefined;
}

export class NativeDocSource implements DocSource {
  readonly platform = "native";
  readonly canWriteInPlace = true;
  private watched: Watched | null = null;
  /** The "doc-changed" subscription, made with the first watch and kept for the page's life. */
  private changes: Promise<unknown> | null = null;
  private folder: WatchedFolder | null = null;
  /** The "folder-changed" subscription, made with the first folder watch. */
  private folderChanges: Promise<unknown> | null = null;
  /** Who hears of the allowed document's refused web images, and the subscription. */
  private onImageRefused: ((reason: string) => void) | null = null;
  private imageRefusals: Promise<unknown> | null = null;
  /** The folder search whose batches are wanted, by the id the host echoes. */
  private finding: {
    readonly search: number;
    readonly onBatch: (p: FolderFindPayload) => void;
  } | null = null;
  private searches = 0;
  /** The "folder-find" subscription, made with the first search. */
  private foundEvents: Promise<unknown> | null = null;

  /**
   * `bridge` is the host's injected object; `loadEvents` loads the shell's event
   * module (a separate asset, fetched only when drops are subscribed to).
   */
  constructor(
    private readonly bridge: HostBridge,
    private readonly loadEvents: () => Promise<EventsModule> = () => import("../shell/events"),
  ) {}

  async openFile(): Promise<DocRef | null> {
    const ref = expectStringOrNull(await this.bridge.invoke("pick_file"), "pick_file");
    if (ref === null) return null;
    const path = shownPath(ref);
    return docAt(basename(path), path, ref);
  }

  async openFolder(): Promise<FolderResult | null> {
    return (await this.bridge.invoke("pick_folder")) as FolderResult | null;
  }

  async readDoc(doc: DocRef): Promise<string> {
    return (await this.bridge.invoke("read_doc", { path: doc.ref })) as string;
  }

  /**
   * With `expect` the host refuses a stale save and answers the new version;
   * with `writeReadOnly` it writes a read-only document instead of refusing.
   */
  async saveDoc(
    doc: DocRef,
    text: string,
    expect?: string,
    writeReadOnly?: boolean,
  ): Promise<SaveOutcome> {
    const args = writeReadOnly
      ? { path: doc.ref, content: text, write_read_only: true }
      : { path: doc.ref, content: text };
    if (expect === undefined) {
      await this.bridge.invoke("save_doc", args);
      return { mode: "saved", path: doc.path };
    }
    const version = await this.bridge.invoke("save_doc", { ...args, expect });
    if (typeof version !== "string")
      throw new Error(`save_doc answered ${JSON.stringify(version)}`);
    return { mode: "saved", path: doc.path, version };
  }

  async docVersion(doc: DocRef): Promise<string | null> {
    return expectStringOrNull(await this.bridge.invoke("stat_doc", { path: doc.ref }), "stat_doc");
  }

  /**
   * Has the host watch `doc` (replacing the previous watch) or stop watching.
   * Answers the version the host started watching at. Events for any other
   * path, a document watched before, are dropped.
   */
  async watchDoc(
    doc: DocRef | null,
    onChange: (change: DiskChange) => void,
    onUnfollowed?: () => void,
  ): Promise<string | null | undefined> {
    this.watched = doc ? { path: doc.ref as string, onChange, onUnfollowed } : null;
    if (!doc) {
      await this.bridge.invoke("shell:watch.stop", {});
      return undefined;
    }
    this.changes ??= this.loadEvents()
      .then((events) =>
        events.listen<DocChangedPayload>(this.bridge, "doc-changed", (e) => this.onChanged(e)),
      )
      .catch((reason: unknown) => {
        this.changes = null; // the next watch tries again
        throw reason;
      });
    await this.changes;
    const version = await this.bridge.invoke("shell:watch.start", { path: doc.ref });
    return expectStringOrNull(version, "shell:watch.start");
  }

  private onChanged({ payload }: ShellEvent<DocChangedPayload>): void {
    const watched = this.watched;
    if (watched?.path !== payload.path) return;
    if (payload.kind === "unfollowed") {
      watched.onUnfollowed?.();
    } else if (payload.kind === "renamed") {
      if (payload.to === undefined) return;
      const path = shownPath(payload.to);
      const to = docAt(basename(path), path, payload.to);
      watched.onChange({ kind: "renamed", version: payload.version, to });
    } else {
      watched.onChange({ kind: payload.kind, version: payload.version });
    }
  }

  /**
   * Has the host watch `folder` (replacing the previous folder watch) or stop.
   * Reports for any other folder are dropped. A folder without a path (none
   * the host scanned) is not watched.
   */
  async watchFolder(
    folder: FolderResult | null,
    onChange: (changes: FolderChanges) => void,
    onUnfollowed?: () => void,
  ): Promise<void> {
    const path = folder?.path;
    this.folder = path === undefined ? null : { path, onChange, onUnfollowed };
    if (path === undefined) {
      await this.bridge.invoke("shell:folder.unwatch", {});
      return;
    }
    this.folderChanges ??= this.loadEvents()
      .then((events) =>
        events.listen<FolderChangedPayload>(this.bridge, "folder-changed", ({ payload }) => {
          if (this.folder?.path !== payload.root) return;
          if (payload.unfollowed) this.folder.onUnfollowed?.();
          else this.folder.onChange({ changes: payload.changes, renamed: payload.renamed });
        }),
      )
      .catch((reason: unknown) => {
        this.folderChanges = null;
        throw reason;
      });
    await this.folderChanges;
    await this.bridge.invoke("shell:folder.watch", { path });
  }

  /**
   * One search at a time: the host stops the one before when the next
   * starts, and `cancel` stops this one by its id (never a later one). A
   * folder without a path (none the host scanned) cannot be searched.
   */
  findInFolder(
    folder: FolderResult,
    query: FolderQuery,
    unsaved: readonly UnsavedText[],
    onBatch: (batch: FolderFindBatch) => void,
  ): FolderSearch | null {
    const path = folder.path;
    if (path === undefined) return null;
    const search = ++this.searches;
    // The host's events and its answer take different roads to the page: the
    // answer says how many batches came before it, and the search ends once
    // they are all here.
    let received = 0;
    let awaited = Infinity;
    let arrived: (() => void) | null = null;
    this.finding = {
      search,
      onBatch: (payload) => {
        onBatch({ ...totalsOf(payload), docs: payload.docs.map(foundDocOf) });
        if (++received >= awaited) arrived?.();
      },
    };
    const done = (async (): Promise<FolderFindSummary> => {
      this.foundEvents ??= this.loadEvents()
        .then((events) =>
          events.listen<FolderFindPayload>(this.bridge, "folder-find", ({ payload }) => {
            if (this.finding?.search === payload.search) this.finding.onBatch(payload);
          }),
        )
        .catch((reason: unknown) => {
          this.foundEvents = null;
          throw reason;
        });
      await this.foundEvents;
      const answer = (await this.bridge.invoke("find_in_folder", {
        folder: path,
        query: query.query,
        match_case: query.matchCase,
        whole_word: query.wholeWord,
        regex: query.regex,
        search,
        edits: unsaved.map((u) => ({ path: u.doc.ref, text: u.text })),
      })) as FolderFindSummary & { readonly batches?: number };
      awaited = answer.batches ?? 0;
      if (received < awaited && this.finding?.search === search) {
        await new Promise<void>((resolve) => {
          arrived = resolve;
          // Never held up for good by a batch that does not come.
          setTimeout(resolve, LATE_BATCHES_MS);
        });
      }
      const summary = { ...totalsOf(answer), stopped: answer.stopped === true };
      return answer.cut?.length ? { ...summary, cut: answer.cut } : summary;
    })();
    return {
      done,
      cancel: () => {
        if (this.finding?.search === search) this.finding = null;
        arrived?.();
        this.bridge.invoke("cancel_find", { search }).catch(() => {});
      },
    };
  }

  async exportHtml(doc: DocRef, html: string, to?: ExportPlace): Promise<SaveOutcome> {
    const args = to ? { path: doc.ref, html, to: to.ref } : { path: doc.ref, html };
    const answer = await this.bridge.invoke("export_html", args);
    const path = expectStringOrNull(answer, "export_html");
    return path === null ? { mode: "cancelled" } : { mode: "saved", path };
  }

  /** The host's save dialog, before the export is composed: its links are written relative to it. */
  async pickExport(doc: DocRef): Promise<ExportPlace | null> {
    const ref = expectStringOrNull(
      await this.bridge.invoke("pick_export", { path: doc.ref }),
      "pick_export",
    );
    return ref === null ? null : { ref, url: fileUrlOf(ref) };
  }

  docBase(doc: DocRef): string | null {
    return typeof doc.ref === "string" ? fileUrlOf(doc.ref) : null;
  }

  /** Images through the host's image space, where the host reads and checks each on a worker. */
  imagesOf(_doc: DocRef): DocImages {
    const local = (url: URL) => `${IMAGE_SPACE}file${url.pathname}`;
    return {
      local,
      remote: (url) => `${IMAGE_SPACE}web/${encodeURIComponent(url.href)}`,
      data: async (url) => {
        try {
          const response = await fetch(local(url));
          return response.ok ? await response.blob() : null;
        } catch {
          return null;
        }
      },
      dispose: () => {},
    };
  }

  /**
   * Tells the host which document's web images it may fetch (none for null):
   * sent at once, so that it arrives before any of the document's images ask.
   */
  allowWebImages(doc: DocRef | null, onRefused: (reason: string) => void): void {
    this.onImageRefused = doc ? onRefused : null;
    this.bridge.invoke("shell:images.allowWeb", { path: doc ? doc.ref : null }).catch(() => {});
    this.imageRefusals ??= this.loadEvents()
      .then((events) =>
        events.listen<ImageRefusedPayload>(this.bridge, "image-refused", ({ payload }) =>
          this.onImageRefused?.(payload.message),
        ),
      )
      .catch(() => {
        this.imageRefusals = null;
      });
  }

  /** A document when the host finds one at the path; a folder or another kind of file is "other". */
  async linkTarget(_from: DocRef, url: string): Promise<LinkTarget> {
    const ref = refOfFileUrl(new URL(url));
    const path = shownPath(ref);
    const doc = docAt(basename(path), path, ref);
    let version: string | null;
    try {
      version = await this.docVersion(doc);
    } catch {
      return { kind: "other" };
    }
    return version === null ? { kind: "missing", path } : { kind: "doc", doc };
  }

  async openOutside(url: string): Promise<void> {
    await this.bridge.invoke("shell:desktop.open", { path: refOfFileUrl(new URL(url)) });
  }
  /** The folder at `ref` scanned again, as a dropped folder is; null when it is none now. */
  readonly reopenFolder = async (ref: string): Promise<FolderResult | null> => {
    const answer = (await this.bridge.invoke("ingest_paths", { paths: [ref] })) as IngestResult;
    return answer.folder;
  };

  readonly folderRef = (folder: FolderResult): { ref: string; path: string } | null => {
    const ref = folderRefOf(folder);
    return ref === null ? null : { ref, path: shownPath(ref) };
  };

  /** Whether the launch named paths; a host that cannot say is taken to have named none. */
  readonly openedWithPaths = async (): Promise<boolean> => {
    try {
      return (await this.bridge.invoke("shell:app.openedWithPaths", {})) === true;
    } catch {
      return false;
    }
  };

  /** The host keeps drags for itself; a page drop event holds nothing here. */
  async handleDrop(_event: DragEvent): Promise<DropResult> {
    return { docs: [] };
  }

  /** Calls `callback` for each `command` of the window's menu; a failed subscription is silent. */
  onMenuCommand(command: string, callback: () => void): void {
    const onCommand = (event: ShellEvent<MenuCommandPayload>) => {
      if (event.payload.command === command) callback();
    };
    this.loadEvents()
      .then((events) => events.listen<MenuCommandPayload>(this.bridge, "menu-command", onCommand))
      .catch(() => {});
  }

  /**
   * Subscribes to the host's drops. Each drop is classified by `ingest_paths`
   * and handed to `callback`; a failed subscription or classification is silent.
   */
  onNativeDrop(callback: (drop: DropResult, launched: readonly string[] | null) => void): void {
    const onDrop = ({ payload }: ShellEvent<FileDropPayload>) => {
      const launched = payload.launched ? payload.paths.map(shownPath) : null;
      this.bridge.invoke("ingest_paths", { paths: [...payload.paths] }).then(
        (answer) => callback(dropResultOf(answer as IngestResult), launched),
        () => {},
      );
    };
    this.loadEvents()
      .then((events) => events.listen<FileDropPayload>(this.bridge, "file-drop", onDrop))
      .catch(() => {});
  }
}
