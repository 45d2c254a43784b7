// Whether web images show: the reader's preferences and the documents whose
// images were loaded this session.
import { docKey } from "../history";
import type { DocRef } from "../../sources/types";
import type { Handlers } from "./state";

export type ImagesAction =
  /** The reader asked for the open document's web images. */
  | { readonly type: "remoteLoaded"; readonly doc: DocRef }
  /** A web-image preference changed. */
  | { readonly type: "remotePrefs"; readonly always?: boolean; readonly http?: boolean };

export const imagesHandlers: Handlers<ImagesAction> = {
  remoteLoaded: (s, a) => {
    const loaded = new Set(s.remote.loaded).add(docKey(a.doc));
    return { ...s, remote: { ...s.remote, loaded } };
  },
  remotePrefs: (s, a) => ({
    ...s,
    remote: { ...s.remote, always: a.always ?? s.remote.always, http: a.http ?? s.remote.http },
  }),
};
