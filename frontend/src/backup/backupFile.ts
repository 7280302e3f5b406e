// The backup file of memos and to-dos: writing it, reading it back (the whole file or nothing)
// and combining it with the current lists.

import { mergeMemos, parseMemoList, replaceMemos, type Memo } from '../memos/memoStore';
import type { BackupImportMode } from './importMode';
import { isRepresentableTime } from '../todos/localTime';
import { mergeTodos, parseTodoList, replaceTodos, type Todo } from '../todos/todoStore';
import { isRecord } from '../util/records';

export const BACKUP_FORMAT = 'plumoki-desktop-backup';
export const BACKUP_VERSION = 1;

export interface BackupLists {
  memos: Memo[];
  todos: Todo[];
}

export interface BackupFile extends BackupLists {
  format: typeof BACKUP_FORMAT;
  version: typeof BACKUP_VERSION;
  exportedAt: string;
}

export type BackupParseResult = { ok: true; backup: BackupFile } | { ok: false; error: string };

export const BACKUP_TEXTS = {
  notJson: 'JSON 파일을 읽을 수 없어요.',
  notBackup: '플루모키 앱 백업 파일이 아니에요.',
  badExportedAt: '백업 생성 시간이 올바르지 않아요.',
  tooLarge: '백업 파일이 너무 커서 가져올 수 없어요.',
  tooManyMemos: '백업에 담긴 메모가 너무 많아요.',
  tooManyTodos: '백업에 담긴 할 일이 너무 많아요.',
} as const;

// Bounds of what an import takes. A real backup is a few hundred kilobytes at most; the page
// storage that has to hold the result is a few megabytes for everything together.
export const MAX_BACKUP_CHARS = 1024 * 1024;
/** A file of more bytes cannot hold an acceptable text (at most 3 UTF-8 bytes per text unit). */
export const MAX_BACKUP_FILE_BYTES = 3 * MAX_BACKUP_CHARS;
export const MAX_BACKUP_MEMOS = 1000;
export const MAX_BACKUP_TODOS = 1000;

// Any finite time the lists accept, before the epoch too; only a value no date can hold is
// refused, since the views format every time they show.
function isTimeInRange(value: number | null): boolean {
  return value === null || isRepresentableTime(value);
}

function copyMemo(memo: Memo): Memo {
  return {
    id: memo.id,
    text: memo.text,
    color: memo.color,
    pinned: memo.pinned,
    createdAt: memo.createdAt,
    updatedAt: memo.updatedAt,
  };
}

function copyTodo(todo: Todo): Todo {
  return {
    id: todo.id,
    title: todo.title,
    dueAt: todo.dueAt,
    completed: todo.completed,
    createdAt: todo.createdAt,
    updatedAt: todo.updatedAt,
    completedAt: todo.completedAt,
    repeat: todo.repeat,
    notifiedAt: todo.notifiedAt,
  };
}

export function serializeBackup(lists: BackupLists, now: number): string {
  const file: BackupFile = {
    format: BACKUP_FORMAT,
    version: BACKUP_VERSION,
    exportedAt: new Date(now).toISOString(),
    memos: lists.memos.map(copyMemo),
    todos: lists.todos.map(copyTodo),
  };
  return JSON.stringify(file, null, 2);
}

function memoOutOfRange(memo: Memo): boolean {
  return !isTimeInRange(memo.createdAt) || !isTimeInRange(memo.updatedAt);
}

function todoOutOfRange(todo: Todo): boolean {
  return (
    !isTimeInRange(todo.dueAt) ||
    !isTimeInRange(todo.createdAt) ||
    !isTimeInRange(todo.updatedAt) ||
    !isTimeInRange(todo.completedAt) ||
    !isTimeInRange(todo.notifiedAt)
  );
}

/** The first bound a list breaks, as the sentence shown; null when it keeps them all. */
function checkList<T>(list: T[], max: number, tooMany: string, noun: string, outOfRange: (entry: T) => boolean): string | null {
  if (list.length > max) return tooMany;
  const bad = list.findIndex(outOfRange);
  return bad < 0 ? null : `${bad + 1}번째 ${noun}의 값이 허용 범위를 벗어났어요.`;
}

/**
 * Reads a backup file (its text, or the value parsed from it). The first failure wins and its
 * sentence is the result; a file that fails anywhere is refused as a whole.
 */
export function parseBackup(input: unknown, now: number = Date.now()): BackupParseResult {
  let value = input;
  if (typeof input === 'string') {
    if (input.length > MAX_BACKUP_CHARS) return { ok: false, error: BACKUP_TEXTS.tooLarge };
    try {
      value = JSON.parse(input);
    } catch {
      return { ok: false, error: BACKUP_TEXTS.notJson };
    }
  }
  if (!isRecord(value) || value.format !== BACKUP_FORMAT || value.version !== BACKUP_VERSION) {
    return { ok: false, error: BACKUP_TEXTS.notBackup };
  }
  const { exportedAt } = value;
  if (typeof exportedAt !== 'string' || Number.isNaN(Date.parse(exportedAt))) {
    return { ok: false, error: BACKUP_TEXTS.badExportedAt };
  }

  const memos = parseMemoList(value.memos, now);
  if (!memos.ok) return memos;
  const memoProblem = checkList(memos.notes, MAX_BACKUP_MEMOS, BACKUP_TEXTS.tooManyMemos, '메모', memoOutOfRange);
  if (memoProblem) return { ok: false, error: memoProblem };

  const todos = parseTodoList(value.todos, now);
  if (!todos.ok) return todos;
  const todoProblem = checkList(todos.items, MAX_BACKUP_TODOS, BACKUP_TEXTS.tooManyTodos, '할 일', todoOutOfRange);
  if (todoProblem) return { ok: false, error: todoProblem };

  return {
    ok: true,
    backup: { format: BACKUP_FORMAT, version: BACKUP_VERSION, exportedAt, memos: memos.notes, todos: todos.items },
  };
}

/** The file's text; a file too large to be a backup is refused before it is read. */
export async function readBackupText(file: Blob): Promise<string> {
  if (file.size > MAX_BACKUP_FILE_BYTES) throw new Error(BACKUP_TEXTS.tooLarge);
  return file.text();
}

/** "replace" takes the backup's lists; any other mode merges, the backup winning ties. */
export function applyBackup(current: BackupLists, backup: BackupLists, mode: BackupImportMode | string): BackupLists {
  if (mode === 'replace') return { memos: replaceMemos(backup.memos), todos: replaceTodos(backup.todos) };
  return { memos: mergeMemos(current.memos, backup.memos), todos: mergeTodos(current.todos, backup.todos) };
}

/** The three functions the main view's backup tools run. */
export const backupCodec = { serializeBackup, parseBackup, applyBackup };
