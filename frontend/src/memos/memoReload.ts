// How the main view takes in a memo list another window wrote: merged per memo with its own
// list, because that writer may not have seen the main view's latest save yet.

import { pageStorage, type StorageLike } from '../storage/pageStorage';
import { deriveMemoList, loadMemos, mergeMemoWrite, saveMemos, type Memo } from './memoStore';

/**
 * Copies this window retired by its own changes: id -> `updatedAt` of the copy it deleted, or
 * replaced by an older one (an import). An incoming copy no newer than that is a stale echo.
 */
export type RetiredMemos = ReadonlyMap<string, number>;

/**
 * Merges a list another window stored (`incoming`) into this window's `current` list, per memo:
 * the newer `updatedAt` wins (incoming on a tie); a memo only this window holds is kept (the
 * writer had not seen it), at its previous position; a memo only the incoming list holds is
 * taken, unless this window retired that copy or a newer one. Otherwise the incoming order.
 */
export function mergeReloadedMemos(
  current: readonly Memo[],
  incoming: readonly Memo[],
  retired: RetiredMemos = new Map(),
): Memo[] {
  const fresh = incoming.filter((memo) => {
    const retiredAt = retired.get(memo.id);
    return retiredAt === undefined || memo.updatedAt > retiredAt;
  });
  // Without a common base the write merge is a plain per-memo union; with the incoming list as
  // "mine" it keeps the incoming order and lets the incoming copy win ties.
  return mergeMemoWrite(new Map(), fresh, current);
}

/** What this window's own change from `before` to `after` retired (see `RetiredMemos`). */
export function retiredBy(before: readonly Memo[], after: readonly Memo[]): Map<string, number> {
  const afterById = new Map(after.map((memo) => [memo.id, memo]));
  const retired = new Map<string, number>();
  for (const memo of before) {
    const kept = afterById.get(memo.id);
    if (!kept || kept.updatedAt < memo.updatedAt) {
      retired.set(memo.id, Math.max(memo.updatedAt, retired.get(memo.id) ?? -Infinity));
    }
  }
  return retired;
}

function sameEntries(a: readonly Memo[], b: readonly Memo[]): boolean {
  return a.length === b.length && a.every((memo, index) => memo === b[index]);
}

export interface MemoReloader {
  /** Records a change this window made itself (panel, undo, import) from `before` to `after`. */
  changed(before: readonly Memo[], after: readonly Memo[]): void;
  /**
   * Reads the list another window stored, merges `current` into it and writes the result back
   * when it differs from what is stored. Returns the list this window should hold.
   */
  reload(current: readonly Memo[], storage?: StorageLike | null): Memo[];
}

export function createMemoReloader(now: () => number = Date.now): MemoReloader {
  const retired = new Map<string, number>();
  // Stored lists this window already answered with a write since its last own change. The
  // same list arriving again means another window answers back with it: a second answer
  // would only start the exchange over, so the list is then taken in without a write.
  let answered = new Set<string>();

  return {
    changed(before, after) {
      for (const [id, updatedAt] of retiredBy(before, after)) {
        retired.set(id, Math.max(updatedAt, retired.get(id) ?? -Infinity));
      }
      answered = new Set();
    },
    reload(current, storage = pageStorage()) {
      const incoming = loadMemos(now(), storage);
      const merged = mergeReloadedMemos(current, incoming, retired);
      if (sameEntries(merged, incoming)) return incoming;
      const text = JSON.stringify(incoming);
      const mine = deriveMemoList(incoming, merged);
      if (answered.has(text)) return mine;
      answered.add(text);
      return saveMemos(mine, storage);
    },
  };
}
