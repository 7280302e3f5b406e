// Access to the page storage that never throws: a web view may refuse storage altogether,
// and a full storage refuses writes. Lists stay usable in memory either way.

export type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

export function defaultPageStorage(): StorageLike | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readText(storage: StorageLike | null, key: string): string | null {
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function writeText(storage: StorageLike | null, key: string, value: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
