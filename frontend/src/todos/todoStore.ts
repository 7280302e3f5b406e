// The to-do list in page storage (read and written only by the main widget), the rules of
// reminders, repetition and snoozing, and the list parser, merge and replace of the backup.

import { TODOS_STORAGE_KEY } from '../storage/storageKeys';
import { capacityState, type CapacityState } from '../lists/capacity';
import { pageStorage, readStoredText, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { mergeByIdAndUpdatedAt, parseEntryList, storedEntries } from '../util/entryList';
import { isFiniteNumber, isOneOf, isRecord } from '../util/records';
import { addLocalDays, endOfLocalDay, isRepresentableTime, localDayNumber, MAX_TIME_MS } from './localTime';

export const TODO_REPEATS = ['none', 'daily', 'weekly'] as const;
export type TodoRepeat = (typeof TODO_REPEATS)[number];

export const TODO_REPEAT_LABELS: Record<TodoRepeat, string> = {
  none: '반복 없음',
  daily: '매일',
  weekly: '매주',
};

export const TODO_FILTERS = ['today', 'upcoming', 'completed'] as const;
export type TodoFilter = (typeof TODO_FILTERS)[number];

export interface Todo {
  id: string;
  title: string;
  dueAt: number;
  completed: boolean;
  createdAt: number;
  updatedAt: number;
  completedAt: number | null;
  repeat: TodoRepeat;
  notifiedAt: number | null;
}

export const TODO_TITLE_LIMIT = 80;
export const TODO_LIMIT = 100;
export const TODO_WARNING_THRESHOLD = 90;

export type TodoListResult = { ok: true; items: Todo[] } | { ok: false; error: string };

export function isTodoRepeat(value: unknown): value is TodoRepeat {
  return isOneOf(TODO_REPEATS, value);
}

/**
 * One stored or imported entry as a to-do, or null when it cannot be one. A due time that no
 * date can hold is refused: every later step (formatting, repetition) works on dates.
 */
export function readTodo(value: unknown, index: number, now: number): Todo | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== 'string' || typeof value.title !== 'string') return null;
  if (!isRepresentableTime(value.dueAt) || typeof value.completed !== 'boolean') return null;
  const createdAt = isFiniteNumber(value.createdAt) ? value.createdAt : now - index;
  const updatedAt = isFiniteNumber(value.updatedAt) ? value.updatedAt : createdAt;
  return {
    id: value.id,
    title: value.title,
    dueAt: value.dueAt,
    completed: value.completed,
    createdAt,
    updatedAt,
    completedAt: value.completed ? (isFiniteNumber(value.completedAt) ? value.completedAt : updatedAt) : null,
    repeat: isTodoRepeat(value.repeat) ? value.repeat : 'none',
    notifiedAt: isFiniteNumber(value.notifiedAt) ? value.notifiedAt : null,
  };
}

export function loadTodos(now: number = Date.now(), storage: StorageLike | null = pageStorage()): Todo[] {
  const todos: Todo[] = [];
  storedEntries(readStoredText(storage, TODOS_STORAGE_KEY), 'items').forEach((entry, index) => {
    const todo = readTodo(entry, index, now);
    if (todo) todos.push(todo);
  });
  return todos;
}

/** Writes the whole list; false when the storage refused it. */
export function saveTodos(todos: readonly Todo[], storage: StorageLike | null = pageStorage()): boolean {
  return writeStoredText(storage, TODOS_STORAGE_KEY, JSON.stringify(todos));
}

export function todoCapacity(count: number): CapacityState {
  return capacityState(count, TODO_LIMIT, TODO_WARNING_THRESHOLD);
}

export function isTodoDue(todo: Todo, now: number = Date.now()): boolean {
  return !todo.completed && todo.dueAt <= now && (todo.notifiedAt === null || todo.notifiedAt < todo.dueAt);
}

export function markTodoNotified(todo: Todo, now: number = Date.now()): Todo {
  return { ...todo, notifiedAt: now, updatedAt: Math.max(todo.updatedAt, now) };
}

export function snoozeTodo(todo: Todo, minutes: number, now: number = Date.now()): Todo {
  // Kept within the date range so that the snoozed entry still loads.
  const dueAt = Math.min(MAX_TIME_MS, todo.dueAt + minutes * 60_000);
  return { ...todo, dueAt, completed: false, completedAt: null, updatedAt: now };
}

/**
 * The first repetition of `dueAt` later than `now`, at least one step on, keeping the local
 * time of day; null for "none" or when no date can hold it. The number of steps is worked out
 * from the calendar distance, so a to-do left for years does not walk there one day at a time.
 */
export function nextRepeatDueAt(dueAt: number, repeat: TodoRepeat, now: number = Date.now()): number | null {
  const stepDays = repeat === 'daily' ? 1 : repeat === 'weekly' ? 7 : 0;
  if (stepDays === 0 || !isRepresentableTime(dueAt)) return null;
  let steps = 1;
  if (isRepresentableTime(now)) {
    steps = Math.max(1, Math.floor((localDayNumber(now) - localDayNumber(dueAt)) / stepDays));
  }
  // The estimate lands on now's calendar day at the latest, so two more steps always suffice.
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const candidate = addLocalDays(dueAt, steps * stepDays);
    if (!isRepresentableTime(candidate)) return null;
    if (!(candidate <= now)) return candidate;
    steps += 1;
  }
  return null;
}

export function completeTodo(todo: Todo, now: number = Date.now()): Todo {
  const next = nextRepeatDueAt(todo.dueAt, todo.repeat, now);
  if (next !== null) {
    return { ...todo, dueAt: next, completed: false, completedAt: null, notifiedAt: null, updatedAt: now };
  }
  return { ...todo, completed: true, completedAt: now, updatedAt: now };
}

export function reopenTodo(todo: Todo, now: number = Date.now()): Todo {
  return { ...todo, completed: false, completedAt: null, notifiedAt: null, updatedAt: now };
}

export function matchesTodoFilter(todo: Todo, filter: TodoFilter, now: number = Date.now()): boolean {
  if (filter === 'completed') return todo.completed;
  if (todo.completed) return false;
  const dayEnd = endOfLocalDay(now);
  return filter === 'today' ? todo.dueAt <= dayEnd : todo.dueAt > dayEnd;
}

export function compareTodos(a: Todo, b: Todo): number {
  if (a.completed !== b.completed) return a.completed ? 1 : -1;
  return a.dueAt - b.dueAt;
}

export function parseTodoList(input: unknown, now: number = Date.now()): TodoListResult {
  const list = parseEntryList(input, now, { format: 'plumoki-todos', field: 'items', noun: '할 일', read: readTodo });
  return list.ok ? { ok: true, items: list.entries } : list;
}

export function mergeTodos(current: readonly Todo[], incoming: readonly Todo[]): Todo[] {
  // Array sort is stable, so ties keep the order in which the ids first appeared.
  return mergeByIdAndUpdatedAt(current, incoming).sort(compareTodos);
}

export function replaceTodos(incoming: readonly Todo[]): Todo[] {
  return incoming.map((todo) => ({ ...todo })).sort(compareTodos);
}
