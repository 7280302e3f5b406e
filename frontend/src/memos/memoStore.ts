// The memo list in page storage, shared by the main widget and every sticky-note window,
// and the list parser, merge and replace that the backup import uses.

import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import { capacityState, type CapacityState } from '../lists/capacity';
import { pageStorage, readStoredText, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { cutCodeUnits } from '../lists/text';
import { mergeByIdAndUpdatedAt, parseEntryList, storedEntries } from '../util/entryList';
import { isFiniteNumber, isOneOf, isRecord } from '../util/records';

export const MEMO_COLORS = ['yellow', 'pink', 'mint', 'lavender'] as const;
export type MemoColor = (typeof MEMO_COLORS)[number];

export const MEMO_COLOR_LABELS: Record<MemoColor, string> = {
  yellow: '레몬',
  pink: '핑크',
  mint: '민트',
  lavender: '라벤더',
};

export interface Memo {
  id: string;
  text: string;
  color: MemoColor;
  pinned: boolean;
  createdAt: number;
  updatedAt: number;
}

export type MemoPatch = Partial<Pick<Memo, 'text' | 'color' | 'pinned'>>;

/** Longest text the panel and the sticky note let the user type, in UTF-16 code units. */
export const MEMO_TEXT_LIMIT = 1000;
export const MEMO_LIMIT = 40;
export const MEMO_WARNING_THRESHOLD = 36;

export type MemoListResult = { ok: true; notes: Memo[] } | { ok: false; error: string };

export function isMemoColor(value: unknown): value is MemoColor {
  return isOneOf(MEMO_COLORS, value);
}

function finiteOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** One stored or imported entry as a memo, or null when it cannot be one. */
export function readMemo(value: unknown, index: number, now: number): Memo | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== 'string' || typeof value.text !== 'string') return null;
  const createdAt = finiteOr(value.createdAt, now - index);
  return {
    id: value.id,
    text: value.text,
    color: isMemoColor(value.color) ? value.color : 'yellow',
    pinned: typeof value.pinned === 'boolean' ? value.pinned : true,
    createdAt,
    updatedAt: finiteOr(value.updatedAt, createdAt),
  };
}

function readStoredList(raw: string | null, now: number): Memo[] {
  const memos: Memo[] = [];
  storedEntries(raw, 'notes').forEach((entry, index) => {
    const memo = readMemo(entry, index, now);
    if (memo) memos.push(memo);
  });
  return memos;
}

// A stored memo list as one window read or wrote it: its text and the memos read from it.
interface StoredList {
  storage: StorageLike;
  raw: string | null;
  memos: readonly Memo[];
  byId: Map<string, Memo>;
}

function storedList(storage: StorageLike, raw: string | null, memos: readonly Memo[]): StoredList {
  return { storage, raw, memos, byId: new Map(memos.map((memo) => [memo.id, memo])) };
}

// The list a window last read or wrote, per storage: the base of a list whose origin is unknown.
const lastSeen = new WeakMap<StorageLike, StoredList>();

// Where each list handed out by this module, or derived from one, came from: the stored list
// it was read as or derived from, or a replacement that is to be written as it is. A save
// merges against that origin, not against whatever the window read last: the panel may still
// hold a list read before the storage event that brought a note's edit.
const REPLACEMENT = 'replacement';
const origins = new WeakMap<readonly Memo[], StoredList | typeof REPLACEMENT>();

/**
 * Records that `to` was made from `from` by this window's own changes, so that saving `to`
 * merges against the stored list `from` came from. Returns `to`.
 */
export function deriveMemoList<T extends readonly Memo[]>(from: readonly Memo[], to: T): T {
  const origin = origins.get(from);
  if (origin) origins.set(to, origin);
  return to;
}

export function loadMemos(now: number = Date.now(), storage: StorageLike | null = pageStorage()): Memo[] {
  const raw = readStoredText(storage, MEMOS_STORAGE_KEY);
  const memos = readStoredList(raw, now);
  if (storage) {
    const seen = storedList(storage, raw, memos);
    lastSeen.set(storage, seen);
    origins.set(memos, seen);
  }
  return memos;
}

function sameMemo(a: Memo | undefined, b: Memo | undefined): boolean {
  if (!a || !b) return a === b;
  return (
    a.id === b.id &&
    a.text === b.text &&
    a.color === b.color &&
    a.pinned === b.pinned &&
    a.createdAt === b.createdAt &&
    a.updatedAt === b.updatedAt
  );
}

function sameEntries(a: readonly Memo[], b: readonly Memo[]): boolean {
  return a.length === b.length && a.every((memo, index) => memo === b[index]);
}

/**
 * Three-way merge of the list a window wants to save (`mine`) with what is stored now, against
 * the stored list `mine` was derived from. A memo only one side changed takes that side's
 * state, except that an older copy never replaces a newer stored memo; a memo both sides
 * changed keeps the later `updatedAt` (mine on a tie); a memo that one side deleted while the
 * other changed it is kept, because a lost edit is worse than a memo that has to be deleted
 * again.
 */
export function mergeMemoWrite(base: ReadonlyMap<string, Memo>, mine: readonly Memo[], stored: readonly Memo[]): Memo[] {
  const mineById = new Map(mine.map((memo) => [memo.id, memo]));
  const storedById = new Map(stored.map((memo) => [memo.id, memo]));
  const pick = (id: string): Memo | undefined => {
    const before = base.get(id);
    const ours = mineById.get(id);
    const theirs = storedById.get(id);
    if (ours && theirs) {
      if (sameMemo(ours, before) && !sameMemo(theirs, before)) return theirs;
      return ours.updatedAt >= theirs.updatedAt ? ours : theirs;
    }
    if (sameMemo(theirs, before)) return ours;
    if (sameMemo(ours, before)) return theirs;
    return ours ?? theirs;
  };

  const result: Memo[] = [];
  const placed = new Set<string>();
  for (const memo of mine) {
    if (placed.has(memo.id)) {
      // A repeated id (only a hand-edited store holds one) is kept as it is, never dropped.
      result.push(memo);
      continue;
    }
    placed.add(memo.id);
    const kept = pick(memo.id);
    if (kept) result.push(kept);
  }
  // Memos this window does not hold: added elsewhere, or kept against a deletion here. They go
  // back at their stored position.
  stored.forEach((memo, index) => {
    if (placed.has(memo.id)) return;
    placed.add(memo.id);
    const kept = pick(memo.id);
    if (kept) result.splice(Math.min(index, result.length), 0, kept);
  });
  return result;
}

/**
 * Writes the list under the memo key and returns what was written: the list merged per memo
 * with what other windows stored since it was read (see `mergeMemoWrite`), or, for a list
 * from `replaceMemos`, the list as it is. A list whose origin this module does not know is
 * merged against what this window read last.
 */
export function saveMemos(memos: readonly Memo[], storage: StorageLike | null = pageStorage()): Memo[] {
  if (!storage) return [...memos];
  const origin = origins.get(memos);
  let next: Memo[];
  if (origin === REPLACEMENT) {
    next = [...memos];
  } else {
    const base = origin && origin.storage === storage ? origin : lastSeen.get(storage);
    const raw = readStoredText(storage, MEMOS_STORAGE_KEY);
    // The same text read again is the same list (times filled in at the first read included).
    const stored = base && raw === base.raw ? base.memos : readStoredList(raw, Date.now());
    next = mergeMemoWrite(base?.byId ?? new Map(), memos, stored);
  }
  const text = JSON.stringify(next);
  if (writeStoredText(storage, MEMOS_STORAGE_KEY, text)) {
    const written = storedList(storage, text, next);
    lastSeen.set(storage, written);
    origins.set(next, written);
    // The caller keeps its own list when nothing was merged in; that list is now the stored one.
    if (sameEntries(next, memos)) origins.set(memos, written);
  }
  return next;
}

/** The longest text a patch may leave: the usual limit, or the memo's own longer length. */
export function memoTextLimit(previousText: string): number {
  return Math.max(MEMO_TEXT_LIMIT, previousText.length);
}

/**
 * Applies a patch to the stored memo with that id, reading the newest list first, and writes
 * the list back. An over-long imported text is not cut just because it was edited: a patch
 * may keep up to the old length.
 */
export function updateMemo(
  id: string,
  patch: MemoPatch,
  now: number = Date.now(),
  storage: StorageLike | null = pageStorage(),
): Memo | undefined {
  const memos = loadMemos(now, storage);
  let changed: Memo | undefined;
  const next = memos.map((memo) => {
    if (changed || memo.id !== id) return memo;
    changed = {
      ...memo,
      ...(typeof patch.pinned === 'boolean' ? { pinned: patch.pinned } : {}),
      text: typeof patch.text === 'string' ? cutCodeUnits(patch.text, memoTextLimit(memo.text)) : memo.text,
      color: isMemoColor(patch.color) ? patch.color : memo.color,
      updatedAt: now,
    };
    return changed;
  });
  saveMemos(deriveMemoList(memos, next), storage);
  return changed;
}

export function memoCapacity(count: number): CapacityState {
  return capacityState(count, MEMO_LIMIT, MEMO_WARNING_THRESHOLD);
}

export function parseMemoList(input: unknown, now: number = Date.now()): MemoListResult {
  const list = parseEntryList(input, now, { format: 'plumoki-memos', field: 'notes', noun: '메모', read: readMemo });
  return list.ok ? { ok: true, notes: list.entries } : list;
}

// Newest first; equal times keep the order in which the memos were gathered.
function byUpdatedAtDescending(memos: Memo[]): Memo[] {
  return memos
    .map((memo, order) => ({ memo, order }))
    .sort((a, b) => b.memo.updatedAt - a.memo.updatedAt || a.order - b.order)
    .map(({ memo }) => memo);
}

export function mergeMemos(current: readonly Memo[], incoming: readonly Memo[]): Memo[] {
  return deriveMemoList(current, byUpdatedAtDescending(mergeByIdAndUpdatedAt(current, incoming)));
}

/** The incoming memos, newest first; saving the result replaces the stored list on purpose. */
export function replaceMemos(incoming: readonly Memo[]): Memo[] {
  const replaced = byUpdatedAtDescending(incoming.map((memo) => ({ ...memo })));
  origins.set(replaced, REPLACEMENT);
  return replaced;
}
