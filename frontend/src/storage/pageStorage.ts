// Page storage that never throws: the web view may refuse storage altogether and a full storage
// refuses writes. The page keeps working from memory either way; a failed write reports false.

export type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

export function pageStorage(): StorageLike | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStoredText(storage: StorageLike | null, key: string): string | null {
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** The parsed record under the key; undefined when it is missing, unreadable or not JSON. */
export function readStoredJson(storage: StorageLike | null, key: string): unknown {
  const text = readStoredText(storage, key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function writeStoredText(storage: StorageLike | null, key: string, text: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

export function writeStoredJson(storage: StorageLike | null, key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeStoredText(storage, key, text);
}
