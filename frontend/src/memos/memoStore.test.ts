import { describe, expect, it } from 'vitest';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import { createLocalId } from '../lists/localId';
import { loadMemos, memoCapacity, mergeMemos, parseMemoList, replaceMemos, saveMemos, updateMemo, type Memo } from './memoStore';
import { cutCodeUnits, exceedsCodePoints, firstCodePoints } from '../lists/text';
import type { StorageLike } from '../storage/pageStorage';
import { SharedStorage } from '../storage/testing/sharedStorage';

const T = 1_700_000_000_000;

function memo(id: string, updatedAt: number, extra: Partial<Memo> = {}): Memo {
  return { id, text: `text ${id}`, color: 'yellow', pinned: true, createdAt: updatedAt, updatedAt, ...extra };
}

function storedWith(value: unknown): { shared: SharedStorage; storage: ReturnType<SharedStorage['window']> } {
  const shared = new SharedStorage();
  shared.values.set(MEMOS_STORAGE_KEY, typeof value === 'string' ? value : JSON.stringify(value));
  return { shared, storage: shared.window() };
}

describe('loading memos', () => {
  it('fills missing times from the read time and the position in the list', () => {
    const { storage } = storedWith([
      { id: 'a', text: 'one' },
      { id: 'b', text: 'two' },
      { id: 'c', text: 'three' },
    ]);
    const memos = loadMemos(T, storage);
    expect(memos.map((m) => [m.createdAt, m.updatedAt])).toEqual([
      [T, T],
      [T - 1, T - 1],
      [T - 2, T - 2],
    ]);
  });

  it('repairs fields one by one and drops entries that cannot be memos', () => {
    const { storage } = storedWith({
      notes: [
        { id: 'red', text: 'x', color: 'red', pinned: false, createdAt: 5, updatedAt: 6, extra: 1 },
        { id: 'str', text: 'y', color: 'mint', pinned: 'false', createdAt: 5 },
        { text: 'no id' },
        { id: 7, text: 'numeric id' },
        { id: 'no-text' },
        null,
        ['id', 'text'],
        'memo',
      ],
      other: true,
    });
    expect(loadMemos(T, storage)).toEqual([
      { id: 'red', text: 'x', color: 'yellow', pinned: false, createdAt: 5, updatedAt: 6 },
      { id: 'str', text: 'y', color: 'mint', pinned: true, createdAt: 5, updatedAt: 5 },
    ]);
  });

  it.each([['not json {'], ['{"notes": 3}'], ['42'], ['"text"']])('reads %s as an empty list', (raw) => {
    expect(loadMemos(T, storedWith(raw).storage)).toEqual([]);
  });

  it('reads a storage that throws as an empty list', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(loadMemos(T, broken)).toEqual([]);
    expect(saveMemos([memo('a', 1)], broken)).toEqual([memo('a', 1)]);
  });
});

describe('parseMemoList', () => {
  it.each([
    ['{broken', 'JSON 파일을 읽을 수 없어요.'],
    [{ notes: [] }, '플루모키 메모 백업 파일이 아니에요.'],
    [{ format: 'plumoki-todos', notes: [] }, '플루모키 메모 백업 파일이 아니에요.'],
    [null, '플루모키 메모 백업 파일이 아니에요.'],
    [[{ id: 'a', text: 'ok' }, { text: 'no id' }], '2번째 메모 데이터가 올바르지 않아요.'],
    [[{ id: 'a', text: 'ok' }, { id: 'b', text: 'ok' }, 'memo'], '3번째 메모 데이터가 올바르지 않아요.'],
    [
      [
        { id: 'a', text: 'one' },
        { id: 'a', text: 'two' },
      ],
      '같은 메모 ID가 중복되어 있어요.',
    ],
  ])('rejects %j with its message', (input, error) => {
    expect(parseMemoList(input, T)).toEqual({ ok: false, error });
  });

  it('reads a backup object or a bare array, in input order', () => {
    const text = JSON.stringify({
      format: 'plumoki-memos',
      notes: [
        { id: 'b', text: 'two', updatedAt: 9 },
        { id: 'a', text: 'one' },
      ],
    });
    const result = parseMemoList(text, T);
    expect(result).toEqual({
      ok: true,
      notes: [
        { id: 'b', text: 'two', color: 'yellow', pinned: true, createdAt: T, updatedAt: 9 },
        { id: 'a', text: 'one', color: 'yellow', pinned: true, createdAt: T - 1, updatedAt: T - 1 },
      ],
    });
    expect(parseMemoList([{ id: 'x', text: '' }], T)).toMatchObject({ ok: true, notes: [{ id: 'x' }] });
  });
});

describe('merge and replace', () => {
  it('lets the incoming memo win a tie and keeps the newer one otherwise', () => {
    const current = [memo('tie', 10, { text: 'local' }), memo('newer-here', 30, { text: 'local' })];
    const incoming = [memo('tie', 10, { text: 'backup' }), memo('newer-here', 20, { text: 'backup' })];
    const merged = mergeMemos(current, incoming);
    expect(merged.map((m) => [m.id, m.text])).toEqual([
      ['newer-here', 'local'],
      ['tie', 'backup'],
    ]);
  });

  it('orders newest first and keeps first-seen order among equal times', () => {
    const merged = mergeMemos([memo('c1', 5), memo('c2', 5)], [memo('n1', 5), memo('c1', 5), memo('n2', 8)]);
    expect(merged.map((m) => m.id)).toEqual(['n2', 'c1', 'c2', 'n1']);
    expect(replaceMemos([memo('x', 1), memo('y', 3), memo('z', 1)]).map((m) => m.id)).toEqual(['y', 'x', 'z']);
  });

  it('returns copies, not the records it was given', () => {
    const incoming = [memo('a', 1)];
    const [copy] = replaceMemos(incoming);
    copy.text = 'changed';
    expect(incoming[0].text).toBe('text a');
  });
});

describe('memoCapacity', () => {
  it.each([
    [35, 'ok', 35, 5],
    [36, 'near', 36, 4],
    [39.9, 'near', 39, 1],
    [40, 'full', 40, 0],
    [45, 'full', 45, 0],
    [-3, 'ok', 0, 40],
  ])('%d memos give %s', (given, level, count, remaining) => {
    expect(memoCapacity(given)).toEqual({ level, count, limit: 40, remaining });
  });
});

describe('updateMemo', () => {
  it('changes only the patched memo, reads the newest list and stamps the time', () => {
    const { shared, storage } = storedWith([memo('a', 1), memo('b', 2)]);
    const updated = updateMemo('b', { text: ' new ', color: 'purple' as never }, T, storage);
    expect(updated).toEqual({ ...memo('b', 2), text: ' new ', updatedAt: T });
    expect(shared.json(MEMOS_STORAGE_KEY)).toEqual([memo('a', 1), updated]);
  });

  it('writes the list back unchanged when the id is gone', () => {
    const { shared, storage } = storedWith([{ id: 'a', text: 'x' }]);
    expect(updateMemo('missing', { pinned: false }, T, storage)).toBeUndefined();
    expect(shared.json(MEMOS_STORAGE_KEY)).toEqual([
      { id: 'a', text: 'x', color: 'yellow', pinned: true, createdAt: T, updatedAt: T },
    ]);
  });

  it('keeps an imported text longer than the typing limit whole when it is edited', () => {
    const long = 'x'.repeat(1500);
    const { storage } = storedWith([memo('long', 1, { text: long })]);
    const edited = updateMemo('long', { text: long.slice(1) }, T, storage);
    expect(edited?.text).toHaveLength(1499);
  });

  it('cuts a grown text to the limit without splitting a surrogate pair', () => {
    const { storage } = storedWith([memo('a', 1, { text: 'short' })]);
    const text = 'a'.repeat(999) + '😀' + 'tail';
    expect(updateMemo('a', { text }, T, storage)?.text).toBe('a'.repeat(999));
  });
});

describe('text helpers', () => {
  it.each([
    ['abc', 5, 'abc'],
    ['abcdef', 3, 'abc'],
    ['ab😀', 3, 'ab'],
    ['ab😀', 4, 'ab😀'],
  ])('cutCodeUnits(%s, %d)', (text, limit, expected) => {
    expect(cutCodeUnits(text, limit)).toBe(expected);
  });

  it('counts code points, not code units, for previews', () => {
    const emoji = '😀'.repeat(120);
    expect(exceedsCodePoints(emoji, 120)).toBe(false);
    expect(exceedsCodePoints(emoji + 'a', 120)).toBe(true);
    expect(firstCodePoints(emoji + 'abc', 121)).toBe(emoji + 'a');
  });
});

describe('createLocalId', () => {
  it('uses a random UUID when the web view offers one', () => {
    expect(createLocalId('memo', { randomUUID: () => '0F8FAD5B-D9CB-469F-A165-70867728950E' })).toBe(
      '0f8fad5b-d9cb-469f-a165-70867728950e',
    );
  });

  it('otherwise builds a short lower-case id from the time and four random words', () => {
    const words = [0xffffffff, 0, 35, 36];
    const id = createLocalId('todo', {
      now: () => 2_840_000_000_000,
      getRandomValues: (array) => {
        array.set(words);
        return array;
      },
    });
    expect(id).toBe(`todo-${(2_840_000_000_000).toString(36)}-1z141z3-0-z-10`);
    expect(id).toMatch(/^[a-z0-9-]{1,45}$/);
    const fallback = createLocalId('memo', { now: () => 0, random: () => 0.5 });
    expect(fallback).toBe(`memo-0-${[1, 2, 3, 4].map(() => (2 ** 31).toString(36)).join('-')}`);
  });
});

describe('two windows writing the memo list', () => {
  function twoWindows(initial: Memo[]) {
    const shared = new SharedStorage();
    shared.values.set(MEMOS_STORAGE_KEY, JSON.stringify(initial));
    return { shared, main: shared.window(), sticky: shared.window() };
  }
  const stored = (shared: SharedStorage) => shared.json(MEMOS_STORAGE_KEY) as Memo[];

  it('keeps a sticky edit when the main view saves its older copy', () => {
    const { shared, main, sticky } = twoWindows([memo('a', 1), memo('b', 2)]);
    const mainCopy = loadMemos(T, main);
    updateMemo('a', { text: 'typed in the sticky note' }, T + 10, sticky);
    // The main view adds a memo before the storage event of the sticky edit has reached it.
    const written = saveMemos([memo('c', T + 20), ...mainCopy], main);
    expect(stored(shared)).toEqual(written);
    expect(written.map((m) => [m.id, m.text])).toEqual([
      ['c', 'text c'],
      ['a', 'typed in the sticky note'],
      ['b', 'text b'],
    ]);
  });

  it('still deletes what the main view deleted, unless it was edited elsewhere meanwhile', () => {
    const { shared, main, sticky } = twoWindows([memo('a', 1), memo('b', 2), memo('c', 3)]);
    const mainCopy = loadMemos(T, main);
    updateMemo('c', { color: 'pink' }, T + 10, sticky);
    saveMemos(
      mainCopy.filter((m) => m.id !== 'b' && m.id !== 'c'),
      main,
    );
    expect(stored(shared).map((m) => [m.id, m.color])).toEqual([
      ['a', 'yellow'],
      ['c', 'pink'],
    ]);
  });

  it('keeps the later of two edits to one memo', () => {
    const { shared, main, sticky } = twoWindows([memo('a', 1)]);
    const mainCopy = loadMemos(T, main);
    updateMemo('a', { text: 'sticky' }, T + 30, sticky);
    saveMemos([{ ...mainCopy[0], text: 'panel', updatedAt: T + 20 }], main);
    expect(stored(shared)[0].text).toBe('sticky');
    const again = loadMemos(T, main);
    saveMemos([{ ...again[0], text: 'panel later', updatedAt: T + 40 }], main);
    expect(stored(shared)[0].text).toBe('panel later');
  });

  it('lets two sticky notes that read the same list both keep their edits', () => {
    const { shared, main, sticky } = twoWindows([memo('a', 1), memo('b', 2)]);
    const first = loadMemos(T, main);
    const second = loadMemos(T, sticky);
    saveMemos(
      first.map((m) => (m.id === 'a' ? { ...m, text: 'first', updatedAt: T + 1 } : m)),
      main,
    );
    saveMemos(
      second.map((m) => (m.id === 'b' ? { ...m, text: 'second', updatedAt: T + 2 } : m)),
      sticky,
    );
    expect(stored(shared).map((m) => m.text)).toEqual(['first', 'second']);
  });

  // The panel's list is a copy read earlier; a later read in the same window (the storage event
  // of the note's edit, or an update there) must not make that copy look like the newest.
  it.each([
    ['the storage event reloads the list', (storage: StorageLike) => void loadMemos(T + 11, storage), 'yellow'],
    [
      'an update in the same window reads it',
      (storage: StorageLike) => void updateMemo('c', { color: 'mint' }, T + 11, storage),
      'mint',
    ],
  ])("keeps a note's edit when %s before the panel saves its older copy", (_how, readAgain, colorOfC) => {
    const { shared, main, sticky } = twoWindows([memo('a', 1), memo('b', 2), memo('c', 3)]);
    const panelCopy = loadMemos(T, main);
    updateMemo('a', { text: 'typed in the sticky note' }, T + 10, sticky);
    readAgain(main);
    saveMemos(
      panelCopy.filter((m) => m.id !== 'b'),
      main,
    );
    expect(stored(shared).map((m) => [m.id, m.text, m.color])).toEqual([
      ['a', 'typed in the sticky note', 'yellow'],
      ['c', 'text c', colorOfC],
    ]);
  });

  it("merges an import into an older copy without losing a note's edit; a replace writes the backup as given", () => {
    const { shared, main, sticky } = twoWindows([memo('a', 1), memo('b', 2)]);
    const mainCopy = loadMemos(T, main);
    updateMemo('a', { text: 'typed in the sticky note' }, T + 10, sticky);
    loadMemos(T, main);
    saveMemos(mergeMemos(mainCopy, [memo('k', 5), memo('b', 3, { text: 'from backup' })]), main);
    expect(stored(shared).map((m) => [m.id, m.text])).toEqual([
      ['k', 'text k'],
      ['b', 'from backup'],
      ['a', 'typed in the sticky note'],
    ]);

    // Replacing is meant to bring older versions back and drop what the backup lacks.
    saveMemos(replaceMemos([memo('a', 1, { text: 'older backup' })]), main);
    expect(stored(shared)).toEqual([memo('a', 1, { text: 'older backup' })]);
  });
});
