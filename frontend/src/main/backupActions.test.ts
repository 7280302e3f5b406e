import { describe, expect, it, vi } from 'vitest';
import type { Memo } from '../memos/memoStore';
import type { Todo } from '../todos/todoStore';
import { backupFileName, exportBackup, importBackup, type DownloadEnvironment } from './backupActions';
import type { BackupFeature, BackupLists } from './featureSeams';

function memo(id: string): Memo {
  return { id, text: id, color: 'yellow', pinned: false, createdAt: 1, updatedAt: 1 };
}

function todo(id: string): Todo {
  return {
    id,
    title: id,
    dueAt: 1,
    completed: false,
    createdAt: 1,
    updatedAt: 1,
    completedAt: null,
    repeat: 'none',
    notifiedAt: null,
  };
}

// Reads "<memo ids>|<todo ids>"; anything else is refused with a sentence of its own.
const codec: BackupFeature = {
  serializeBackup: (lists, now) => JSON.stringify({ now, memos: lists.memos.length, todos: lists.todos.length }),
  parseBackup(text) {
    const match = /^([\w,]*)\|([\w,]*)$/.exec(text);
    if (!match) return { ok: false, error: '플루모키 앱 백업 파일이 아니에요.' };
    const ids = (part: string) => (part === '' ? [] : part.split(','));
    return { ok: true, backup: { memos: ids(match[1]).map(memo), todos: ids(match[2]).map(todo) } };
  },
  applyBackup: (current, backup, mode) =>
    mode === 'replace' ? backup : { memos: [...current.memos, ...backup.memos], todos: [...current.todos, ...backup.todos] },
};

function target(initial: BackupLists) {
  let lists = initial;
  const replace = vi.fn((next: BackupLists) => {
    lists = next;
  });
  return { current: () => lists, replace, lists: () => lists };
}

describe('importBackup', () => {
  it.each([
    ['replace', '3개 메모와 2개 할 일을 교체했어요.', 3, 2],
    ['merge', '3개 메모와 2개 할 일을 병합했어요.', 7, 3],
  ] as const)('%s reports the counts of the file, not of the result', async (mode, text, memoTotal, todoTotal) => {
    const lists = target({ memos: ['x', 'y', 'z', 'w'].map(memo), todos: [todo('t')] });
    const file = new Blob(['a,b,c|d,e']);
    await expect(importBackup(codec, file, mode, lists)).resolves.toBe(text);
    expect(lists.lists().memos).toHaveLength(memoTotal);
    expect(lists.lists().todos).toHaveLength(todoTotal);
  });

  it("fails with the parser's sentence and changes nothing", async () => {
    const lists = target({ memos: [memo('x')], todos: [] });
    await expect(importBackup(codec, new Blob(['not a backup']), 'replace', lists)).rejects.toThrow(
      '플루모키 앱 백업 파일이 아니에요.',
    );
    expect(lists.replace).not.toHaveBeenCalled();
  });

  it("fails with the reader's sentence before parsing when the reader refuses the file", async () => {
    const lists = target({ memos: [memo('x')], todos: [] });
    const parseBackup = vi.fn(codec.parseBackup);
    const refusing: BackupFeature = {
      ...codec,
      parseBackup,
      readBackupText: async () => {
        throw new Error('백업 파일이 너무 커요.');
      },
    };
    await expect(importBackup(refusing, new Blob(['a|b']), 'merge', lists)).rejects.toThrow('백업 파일이 너무 커요.');
    expect(parseBackup).not.toHaveBeenCalled();
    expect(lists.replace).not.toHaveBeenCalled();
  });
});

describe('exportBackup', () => {
  it.each([
    [Date.UTC(2026, 0, 2, 3, 4, 5), 'plumoki-backup-2026-01-02.json'],
    // 23:30 UTC on the last day of the year is already the next day in Seoul; the name keeps UTC.
    [Date.UTC(2025, 11, 31, 23, 30), 'plumoki-backup-2025-12-31.json'],
  ])('names the file by the UTC date of %d', (now, name) => {
    expect(backupFileName(now)).toBe(name);
  });

  it('downloads a JSON blob and releases its URL only on the next turn', async () => {
    const deferred: (() => void)[] = [];
    const blobs: Blob[] = [];
    const environment: DownloadEnvironment = {
      createObjectURL: (blob) => {
        blobs.push(blob);
        return 'blob:backup-1';
      },
      revokeObjectURL: vi.fn(),
      clickLink: vi.fn(),
      defer: (callback) => deferred.push(callback),
    };
    const now = Date.UTC(2026, 4, 20);
    exportBackup(codec, { memos: [memo('a')], todos: [] }, now, environment);

    expect(environment.clickLink).toHaveBeenCalledWith('blob:backup-1', 'plumoki-backup-2026-05-20.json');
    expect(blobs[0].type).toBe('application/json');
    expect(await blobs[0].text()).toBe(JSON.stringify({ now, memos: 1, todos: 0 }));
    expect(environment.revokeObjectURL).not.toHaveBeenCalled();
    deferred.forEach((callback) => callback());
    expect(environment.revokeObjectURL).toHaveBeenCalledWith('blob:backup-1');
  });
});
