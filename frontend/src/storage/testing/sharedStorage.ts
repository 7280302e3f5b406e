// A page storage for tests. Several windows share one backing map, each through its own
// handle, the way windows of one origin share the real page storage.

import type { StorageLike } from '../pageStorage';

export class SharedStorage {
  readonly values = new Map<string, string>();

  /** A handle for one window. */
  window(): StorageLike {
    return {
      getItem: (key) => this.values.get(key) ?? null,
      setItem: (key, value) => {
        this.values.set(key, String(value));
      },
    };
  }

  json(key: string): unknown {
    const raw = this.values.get(key);
    return raw === undefined ? undefined : JSON.parse(raw);
  }
}
