// The slim bar over a document whose web images are blocked: Load shows them
// for this document, where the source can fetch them; elsewhere it says why not.

export interface RemoteImagesBarProps {
  /** Loads the document's web images; null where the source cannot fetch them. */
  readonly onLoad: (() => void) | null;
}

export function RemoteImagesBar({ onLoad }: RemoteImagesBarProps) {
  return (
    <div class="remote-bar" role="status">
      <span>Remote images blocked</span>
      {onLoad ? (
        <>
          {" — "}
          <button type="button" onClick={onLoad}>
            Load
          </button>
        </>
      ) : (
        <span>{" — the browser version does not fetch them; the desktop app can."}</span>
      )}
    </div>
  );
}
