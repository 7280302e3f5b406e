// Lists of records with ids (memos, to-dos, alerts) as page storage and backup files hold them:
// a bare JSON array or an object carrying one, read entry by entry, merged by id.

import { isRecord } from './records';

/** The entries of a stored list: a bare array or the array under `field`; none when unreadable. */
export function storedEntries(raw: string | null, field: string): unknown[] {
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (Array.isArray(parsed)) return parsed;
  if (isRecord(parsed) && Array.isArray(parsed[field])) return parsed[field];
  return [];
}

export interface EntryListFormat<T> {
  /** The `format` an exported file names; a bare array is taken as well. */
  format: string;
  /** The field of the exported file that holds the entries. */
  field: string;
  /** What one entry is called in the error sentences ("메모", "할 일"). */
  noun: string;
  read: (value: unknown, index: number, now: number) => T | null;
}

export type EntryListResult<T> = { ok: true; entries: T[] } | { ok: false; error: string };

/** Reads an imported list (its text, or the value parsed from it) whole: one bad entry refuses it. */
export function parseEntryList<T extends { id: string }>(
  input: unknown,
  now: number,
  { format, field, noun, read }: EntryListFormat<T>,
): EntryListResult<T> {
  let value = input;
  if (typeof input === 'string') {
    try {
      value = JSON.parse(input);
    } catch {
      return { ok: false, error: 'JSON 파일을 읽을 수 없어요.' };
    }
  }
  let raw: unknown[];
  if (Array.isArray(value)) raw = value;
  else if (isRecord(value) && value.format === format && Array.isArray(value[field])) raw = value[field];
  else return { ok: false, error: `플루모키 ${noun} 백업 파일이 아니에요.` };

  const entries: T[] = [];
  for (let index = 0; index < raw.length; index += 1) {
    const entry = read(raw[index], index, now);
    if (!entry) return { ok: false, error: `${index + 1}번째 ${noun} 데이터가 올바르지 않아요.` };
    entries.push(entry);
  }
  if (new Set(entries.map((entry) => entry.id)).size !== entries.length) {
    return { ok: false, error: `같은 ${noun} ID가 중복되어 있어요.` };
  }
  return { ok: true, entries };
}

/**
 * Copies of the current entries with the incoming ones laid over them: for an id on both sides
 * the later `updatedAt` wins, the incoming one on a tie; a repeated id in `current` keeps its
 * first entry. The order is the one in which the ids first appear; callers sort by their rules.
 */
export function mergeByIdAndUpdatedAt<T extends { id: string; updatedAt: number }>(
  current: readonly T[],
  incoming: readonly T[],
): T[] {
  const byId = new Map<string, T>();
  for (const entry of current) if (!byId.has(entry.id)) byId.set(entry.id, { ...entry });
  for (const entry of incoming) {
    const existing = byId.get(entry.id);
    if (!existing || entry.updatedAt >= existing.updatedAt) byId.set(entry.id, { ...entry });
  }
  return [...byId.values()];
}
