import { describe, expect, it, vi } from 'vitest';
import type { Memo } from '../memos/memoStore';
import type { Todo } from '../todos/todoStore';
import {
  applyBackup,
  BACKUP_TEXTS,
  MAX_BACKUP_CHARS,
  MAX_BACKUP_FILE_BYTES,
  MAX_BACKUP_MEMOS,
  parseBackup,
  readBackupText,
  serializeBackup,
} from './backupFile';

const NOW = Date.UTC(2024, 4, 10, 1, 2, 3, 4);

const memo = (id: string, updatedAt: number, text = `메모 ${id}`): Memo => ({
  id,
  text,
  color: 'mint',
  pinned: false,
  createdAt: 1_000,
  updatedAt,
});

const todo = (id: string, dueAt: number, extra: Partial<Todo> = {}): Todo => ({
  id,
  title: `할 일 ${id}`,
  dueAt,
  completed: false,
  createdAt: 1_000,
  updatedAt: 1_000,
  completedAt: null,
  repeat: 'none',
  notifiedAt: null,
  ...extra,
});

function file(patch: Record<string, unknown> = {}) {
  return { format: 'plumoki-desktop-backup', version: 1, exportedAt: '2024-05-10T01:02:03.004Z', memos: [], todos: [], ...patch };
}

const errorOf = (input: unknown) => {
  const result = parseBackup(input, NOW);
  return result.ok ? null : result.error;
};

describe('serializeBackup', () => {
  it('writes the fixed keys in order, indented by two, and reads back to the same lists', () => {
    const lists = { memos: [{ ...memo('m1', 5), extra: 'dropped' } as Memo], todos: [todo('t1', 9_000)] };
    const text = serializeBackup(lists, NOW);
    expect(text.split('\n').slice(0, 5)).toEqual([
      '{',
      '  "format": "plumoki-desktop-backup",',
      '  "version": 1,',
      '  "exportedAt": "2024-05-10T01:02:03.004Z",',
      '  "memos": [',
    ]);
    expect(text).not.toContain('dropped');
    const parsed = parseBackup(text, NOW);
    expect(parsed).toEqual({
      ok: true,
      backup: { ...file(), memos: [memo('m1', 5)], todos: [todo('t1', 9_000)] },
    });
  });
});

describe('parseBackup', () => {
  it.each([
    ['text that is not JSON', '{"format":', BACKUP_TEXTS.notJson],
    ['a list', '[]', BACKUP_TEXTS.notBackup],
    ['null', 'null', BACKUP_TEXTS.notBackup],
    ['another format', file({ format: 'plumoki-memos' }), BACKUP_TEXTS.notBackup],
    ['the version as text', file({ version: '1' }), BACKUP_TEXTS.notBackup],
    ['a memo list alone', { format: 'plumoki-memos', notes: [] }, BACKUP_TEXTS.notBackup],
    // The format is looked at before the time, the time before the lists, memos before to-dos.
    ['no format and a bad time', file({ format: undefined, exportedAt: 'x' }), BACKUP_TEXTS.notBackup],
    ['a time that is not a date', file({ exportedAt: 'yesterday', memos: 'x' }), BACKUP_TEXTS.badExportedAt],
    ['a time that is a number', file({ exportedAt: NOW }), BACKUP_TEXTS.badExportedAt],
    ['memos that are not a list', file({ memos: { notes: [] }, todos: 'x' }), '플루모키 메모 백업 파일이 아니에요.'],
    ['a broken second memo', file({ memos: [memo('a', 1), { id: 'b' }], todos: 'x' }), '2번째 메모 데이터가 올바르지 않아요.'],
    ['a repeated memo id', file({ memos: [memo('a', 1), memo('a', 2)] }), '같은 메모 ID가 중복되어 있어요.'],
    ['to-dos that are not a list', file({ todos: {} }), '플루모키 할 일 백업 파일이 아니에요.'],
    ['a broken to-do', file({ todos: [{ id: 't', title: 'x' }] }), '1번째 할 일 데이터가 올바르지 않아요.'],
  ])('refuses %s', (_case, input, error) => {
    expect(errorOf(typeof input === 'string' ? input : JSON.stringify(input))).toBe(error);
  });

  it('accepts the memo-list form beside a plain to-do list and fills in missing fields', () => {
    const result = parseBackup(
      file({ memos: { format: 'plumoki-memos', notes: [{ id: 'm1', text: '안녕' }] }, todos: [todo('t1', 5_000)] }),
      NOW,
    );
    expect(result.ok && result.backup.memos).toEqual([
      { id: 'm1', text: '안녕', color: 'yellow', pinned: true, createdAt: NOW, updatedAt: NOW },
    ]);
    expect(result.ok && result.backup.todos).toEqual([todo('t1', 5_000)]);
    expect(result.ok && result.backup.exportedAt).toBe('2024-05-10T01:02:03.004Z');
  });

  it('refuses an oversized text before parsing it, and an oversized file before reading it', async () => {
    const padded = JSON.stringify(file()).replace('{', `{"pad":"${'x'.repeat(MAX_BACKUP_CHARS)}",`);
    expect(errorOf(padded)).toBe(BACKUP_TEXTS.tooLarge);

    const big = new Blob(['x']);
    Object.defineProperty(big, 'size', { value: MAX_BACKUP_FILE_BYTES + 1 });
    const text = vi.spyOn(big, 'text');
    await expect(readBackupText(big)).rejects.toThrow(BACKUP_TEXTS.tooLarge);
    expect(text).not.toHaveBeenCalled();
    await expect(readBackupText(new Blob(['{"a":1}']))).resolves.toBe('{"a":1}');
  });

  it.each([
    [
      'too many memos',
      file({ memos: Array.from({ length: MAX_BACKUP_MEMOS + 1 }, (_, i) => memo(`m${i}`, 1, '')) }),
      BACKUP_TEXTS.tooManyMemos,
    ],
    [
      'a memo time far past what a date holds',
      file({ memos: [memo('a', 1), memo('b', 1e300)] }),
      '2번째 메모의 값이 허용 범위를 벗어났어요.',
    ],
    [
      'a memo time far before what a date holds',
      file({ memos: [{ ...memo('a', 1), createdAt: -8.64e15 - 1 }] }),
      '1번째 메모의 값이 허용 범위를 벗어났어요.',
    ],
    [
      'a to-do updated beyond any date',
      file({ todos: [todo('t', 5, { updatedAt: 1e20 })] }),
      '1번째 할 일의 값이 허용 범위를 벗어났어요.',
    ],
  ])('refuses %s as a whole', (_case, input, error) => {
    expect(errorOf(JSON.stringify(input))).toBe(error);
  });

  // Any text of any length inside the whole-file bounds: an id no window could be named after
  // only fails when that note is opened as a sticky note.
  it.each([
    ['a memo id that cannot name a window', file({ memos: [memo('../x', 1)] })],
    ['a memo id of 65 characters', file({ memos: [memo('m'.repeat(65), 1)] })],
    ['a memo text of 10,001 characters', file({ memos: [memo('a', 1, '가'.repeat(10_001))] })],
    ['a to-do id with spaces and Hangul', file({ todos: [todo('할 일 1', 5)] })],
    ['a to-do title of 1,001 characters', file({ todos: [{ ...todo('t', 5), title: 'x'.repeat(1_001) }] })],
    ['a memo created before the epoch', file({ memos: [{ ...memo('a', 1), createdAt: -1 }] })],
    ['a to-do due before the epoch', file({ todos: [todo('t', -1000, { notifiedAt: -1 })] })],
    ['times at the ends of the date range', file({ todos: [todo('t', 8.64e15, { createdAt: -8.64e15 })] })],
  ])('accepts %s', (_case, input) => {
    const result = parseBackup(JSON.stringify(input), NOW);
    expect(result.ok && { memos: result.backup.memos, todos: result.backup.todos }).toEqual({
      memos: input.memos,
      todos: input.todos,
    });
  });
});

describe('applyBackup', () => {
  const current = {
    memos: [memo('same', 50, '지금 것'), memo('newer-here', 90, '지금 것'), memo('only-here', 10)],
    todos: [todo('t-here', 3_000), todo('t-same', 2_000, { title: '지금 것', updatedAt: 70 })],
  };
  const backup = {
    memos: [memo('same', 50, '백업 것'), memo('newer-here', 80, '백업 것'), memo('only-backup', 60)],
    todos: [
      todo('t-same', 2_000, { title: '백업 것', updatedAt: 70 }),
      todo('t-done', 1_000, { completed: true, completedAt: 5 }),
    ],
  };

  it('merges per id, the backup winning ties, and sorts as the stores do', () => {
    const merged = applyBackup(current, backup, 'merge');
    expect(merged.memos.map((entry) => [entry.id, entry.text])).toEqual([
      ['newer-here', '지금 것'],
      ['only-backup', '메모 only-backup'],
      ['same', '백업 것'],
      ['only-here', '메모 only-here'],
    ]);
    expect(merged.todos.map((entry) => [entry.id, entry.title])).toEqual([
      ['t-same', '백업 것'],
      ['t-here', '할 일 t-here'],
      ['t-done', '할 일 t-done'],
    ]);
    expect(applyBackup(current, backup, 'anything')).toEqual(merged);
  });

  it('replaces both lists with copies of the backup, even with an empty memo list', () => {
    const replaced = applyBackup(current, { memos: [], todos: backup.todos }, 'replace');
    expect(replaced.memos).toEqual([]);
    expect(replaced.todos.map((entry) => entry.id)).toEqual(['t-same', 't-done']);
    expect(replaced.todos[0]).not.toBe(backup.todos[0]);
  });
});
