// An in-memory page storage for tests, able to refuse writes like a full or disabled storage.

import type { StorageLike } from '../pageStorage';

export interface MemoryStorage extends StorageLike {
  entries: Map<string, string>;
  failWrites: boolean;
}

export function memoryStorage(initial: Record<string, string> = {}, options: { failWrites?: boolean } = {}): MemoryStorage {
  const entries = new Map(Object.entries(initial));
  const storage: MemoryStorage = {
    entries,
    failWrites: options.failWrites ?? false,
    getItem: (key) => entries.get(key) ?? null,
    setItem: (key, value) => {
      if (storage.failWrites) throw new DOMException('quota exceeded', 'QuotaExceededError');
      entries.set(key, String(value));
    },
  };
  return storage;
}
