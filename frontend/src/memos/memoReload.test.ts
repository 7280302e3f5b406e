import { describe, expect, it } from 'vitest';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import { createMemoReloader, mergeReloadedMemos, retiredBy, type MemoReloader } from './memoReload';
import { loadMemos, saveMemos, updateMemo, type Memo } from './memoStore';
import { SharedStorage } from '../storage/testing/sharedStorage';
import type { StorageLike } from '../storage/pageStorage';

function memo(id: string, updatedAt: number, text = `text ${id}`): Memo {
  return { id, text, color: 'yellow', pinned: true, createdAt: 1, updatedAt };
}

// Each memo as "id@updatedAt", in list order.
const show = (memos: readonly Memo[]) => memos.map((m) => `${m.id}@${m.updatedAt}`);

describe('mergeReloadedMemos', () => {
  it.each<[string, Memo[], Memo[], [string, number][], string[]]>([
    ['takes the incoming copy when it is newer', [memo('a', 1)], [memo('a', 2)], [], ['a@2']],
    ['keeps our copy when it is newer', [memo('a', 3)], [memo('a', 2)], [], ['a@3']],
    [
      'keeps a memo the writer had not seen, at its place',
      [memo('x', 5), memo('a', 1), memo('b', 1)],
      [memo('a', 2), memo('b', 1)],
      [],
      ['x@5', 'a@2', 'b@1'],
    ],
    ['takes a memo only the incoming list has', [memo('a', 1)], [memo('n', 4), memo('a', 1)], [], ['n@4', 'a@1']],
    ['drops a copy we deleted that comes back unchanged', [memo('a', 1)], [memo('a', 1), memo('d', 3)], [['d', 3]], ['a@1']],
    [
      'keeps a deleted memo edited elsewhere afterwards',
      [memo('a', 1)],
      [memo('a', 1), memo('d', 4)],
      [['d', 3]],
      ['a@1', 'd@4'],
    ],
    ['keeps our older import over a stale copy it replaced', [memo('a', 1, 'from backup')], [memo('a', 5)], [['a', 5]], ['a@1']],
    ['keeps the incoming order', [memo('b', 1), memo('a', 1)], [memo('a', 1), memo('b', 2)], [], ['a@1', 'b@2']],
  ])('%s', (_case, current, incoming, retired, expected) => {
    expect(show(mergeReloadedMemos(current, incoming, new Map(retired)))).toEqual(expected);
  });

  it('lets the incoming copy win a tie', () => {
    const merged = mergeReloadedMemos([memo('a', 2, 'ours')], [memo('a', 2, 'theirs')]);
    expect(merged.map((m) => m.text)).toEqual(['theirs']);
  });
});

describe('retiredBy', () => {
  it('records deleted copies and copies replaced by older ones, not edits', () => {
    const before = [memo('a', 1), memo('b', 2), memo('c', 3), memo('d', 4)];
    const after = [memo('a', 9), memo('c', 1), memo('d', 4)];
    expect([...retiredBy(before, after)]).toEqual([
      ['b', 2],
      ['c', 3],
    ]);
  });
});

// A window of the main view: its own list, its reloader and its handle on the shared storage.
interface Widget {
  storage: StorageLike;
  reloader: MemoReloader;
  list: Memo[];
}

function widget(shared: SharedStorage): Widget {
  const storage = shared.window();
  return { storage, reloader: createMemoReloader(() => 100), list: loadMemos(100, storage) };
}

function ownChange(window: Widget, next: Memo[]) {
  window.reloader.changed(window.list, next);
  window.list = saveMemos(next, window.storage);
}

describe('createMemoReloader', () => {
  const stored = (shared: SharedStorage) => show(shared.json(MEMOS_STORAGE_KEY) as Memo[]);

  it('writes back a memo a stale note left out, and nothing when the stored list already agrees', () => {
    const shared = new SharedStorage();
    shared.values.set(MEMOS_STORAGE_KEY, JSON.stringify([memo('a', 1)]));
    const main = widget(shared);
    const staleNote = JSON.stringify([memo('a', 1)]);
    ownChange(main, [memo('x', 5), ...main.list]);
    // The note still sees the list before the add and types into memo a.
    const note = new SharedStorage();
    note.values.set(MEMOS_STORAGE_KEY, staleNote);
    updateMemo('a', { text: 'typed' }, 7, note.window());
    shared.values.set(MEMOS_STORAGE_KEY, note.values.get(MEMOS_STORAGE_KEY)!);

    main.list = main.reloader.reload(main.list, main.storage);
    expect(show(main.list)).toEqual(['x@5', 'a@7']);
    expect(stored(shared)).toEqual(['x@5', 'a@7']);

    const writes: string[] = [];
    const watched: StorageLike = {
      getItem: (key) => main.storage.getItem(key),
      setItem: (_key, value) => void writes.push(value),
    };
    main.reloader.reload(main.list, watched);
    expect(writes).toEqual([]);
  });

  it('stops two main views that disagree about a deletion from answering each other forever', () => {
    const shared = new SharedStorage();
    shared.values.set(MEMOS_STORAGE_KEY, JSON.stringify([memo('d', 1), memo('e', 1)]));
    const windows = [widget(shared), widget(shared)];
    ownChange(
      windows[0],
      windows[0].list.filter((m) => m.id !== 'd'),
    );

    // Deliver each write as a storage event to the other window, as page storage does: only
    // when the stored text really changed.
    let text = shared.values.get(MEMOS_STORAGE_KEY);
    let writer = 0;
    let events = 0;
    while (events < 20) {
      const other = windows[1 - writer];
      other.list = other.reloader.reload(other.list, other.storage);
      events += 1;
      const now = shared.values.get(MEMOS_STORAGE_KEY);
      if (now === text) break;
      text = now;
      writer = 1 - writer;
    }
    expect(events).toBeLessThan(5);
  });
});
