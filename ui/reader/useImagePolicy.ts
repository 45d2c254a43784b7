// The open document's images as the rendered view shows them: through the
// document source, web images only once allowed (https, or http too when
// that preference is on). The source hears which document's web images the
// reader allowed, and fetches none for any other. What the source made for
// a document is released when another document comes.
import { useEffect, useMemo, useRef } from "preact/hooks";
import { remoteAllowed, type RemoteImages } from "./store";
import type { RenderedDocument } from "../render/document";
import { hasWebImages, type ImagePolicy } from "../render/images";
import type { DocImages, DocRef, DocSource } from "../sources/types";

export interface DocImagePolicy {
  /** Null while no document is open. */
  readonly policy: ImagePolicy | null;
  /** Whether the source can fetch web images at all. */
  readonly canFetch: boolean;
  /** Whether `shown` holds web images that are not allowed to show. */
  readonly blocks: (shown: RenderedDocument | null) => boolean;
}

export function useImagePolicy(
  fs: DocSource,
  doc: DocRef | null,
  remote: RemoteImages,
  onRefused: (reason: string) => void,
): DocImagePolicy {
  const images: DocImages | null = useMemo(
    () => (doc && fs.imagesOf ? fs.imagesOf(doc) : null),
    [fs, doc],
  );
  useEffect(() => () => images?.dispose(), [images]);
  const allowed = remoteAllowed(remote, doc);
  const refused = useRef(onRefused);
  refused.current = onRefused;
  // Said while rendering, not in an effect: the views below put the new
  // document's images in during this commit, and the source must know first.
  const grant = allowed ? doc : null;
  const granted = useRef<DocRef | null | undefined>(undefined);
  if (fs.allowWebImages && granted.current !== grant) {
    granted.current = grant;
    fs.allowWebImages(grant, (reason) => refused.current(reason));
  }
  const { http } = remote;
  const policy = useMemo((): ImagePolicy | null => {
    if (!doc) return null;
    const fetchWeb = allowed ? images?.remote : undefined;
    return {
      base: fs.docBase?.(doc) ?? null,
      local: (url) => (images ? images.local(url) : null),
      remote: (url) =>
        fetchWeb && (url.protocol === "https:" || (http && url.protocol === "http:"))
          ? fetchWeb(url)
          : null,
    };
  }, [fs, doc, images, allowed, http]);
  return {
    policy,
    canFetch: images?.remote !== undefined,
    blocks: (shown) => shown?.kind === "html" && hasWebImages(shown.images) && !allowed,
  };
}
