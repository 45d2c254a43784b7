// The page's local key–value storage: finding it, reading a key and writing one, never throwing.

/** The subset of `Storage` that the preferences and the theme store use. */
export type KeyStorage = Pick<Storage, "getItem" | "setItem">;

/** The page's local storage, or null where there is none or touching it throws. */
export function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Reading the property itself throws where storage is disabled.
    return null;
  }
}

/** The text stored under `key`, or null when it is absent or the storage refuses the read. */
export function readKey(storage: KeyStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/**
 * Stores `value` under `key`. Answers whether it was stored: false when there is no storage or
 * it refuses the write (full, or disabled for this page).
 */
export function writeKey(storage: KeyStorage | null, key: string, value: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
