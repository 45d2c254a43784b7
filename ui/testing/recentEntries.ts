// Remembered entries and a storage in memory, for the tests of the memory
// between runs.
import type { RecentEntry } from "../reader/recent";
import type { KeyStorage } from "../platform/storage";

export function memoryStorage(init: Record<string, string> = {}): KeyStorage & {
  map: Map<string, string>;
} {
  const map = new Map(Object.entries(init));
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

export const doc = (path: string, ref = `ref:${path}`): RecentEntry => ({
  kind: "doc",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref,
});
export const folder = (path: string): RecentEntry => ({
  kind: "folder",
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  ref: `ref:${path}`,
});
