import { afterAll, describe, expect, it } from 'vitest';
import { TODOS_STORAGE_KEY } from '../storage/storageKeys';
import { SharedStorage } from '../storage/testing/sharedStorage';
import { localDateTimeParts, MAX_TIME_MS, parseLocalDateTime } from './localTime';
import { todoFixture } from './testing/todoFixture';
import {
  completeTodo,
  isTodoDue,
  loadTodos,
  matchesTodoFilter,
  mergeTodos,
  nextRepeatDueAt,
  parseTodoList,
  reopenTodo,
  replaceTodos,
  saveTodos,
  snoozeTodo,
  todoCapacity,
  type Todo,
} from './todoStore';

// Local-time rules are checked in a zone with daylight-saving changes
// (2024: clocks go forward on 31 March and back on 27 October).
// Set at load time: the case tables below are built while the file is collected.
const originalTz = process.env.TZ;
process.env.TZ = 'Europe/Berlin';
afterAll(() => {
  process.env.TZ = originalTz;
});

const at = (date: string, time: string): number => {
  const value = parseLocalDateTime(date, time);
  if (value === null) throw new Error(`bad fixture ${date} ${time}`);
  return value;
};
const local = (time: number | null) => (time === null ? null : localDateTimeParts(time));
const HOUR = 3_600_000;

const todo = (extra: Partial<Todo> = {}) =>
  todoFixture({ id: 't1', title: '물 마시기', dueAt: at('2024-05-10', '09:00'), ...extra });

describe('local date and time texts', () => {
  it('reads a date and a time as local wall time', () => {
    expect(local(at('2024-03-30', '09:00'))).toEqual({ date: '2024-03-30', time: '09:00' });
    expect(at('2024-01-15', '12:00')).toBe(Date.UTC(2024, 0, 15, 11, 0));
    expect(at('2024-07-15', '12:00')).toBe(Date.UTC(2024, 6, 15, 10, 0));
  });

  it.each([
    ['', '09:00'],
    ['2024-05-10', ''],
    ['2024-02-30', '09:00'],
    ['2023-02-29', '09:00'],
    ['2024-13-01', '09:00'],
    ['2024-5-10', '09:00'],
    ['2024-05-10', '24:00'],
    ['2024-05-10', '09:60'],
    ['2024-05-10', '9:00'],
  ])('gives none for %j %j', (date, time) => {
    expect(parseLocalDateTime(date, time)).toBeNull();
  });

  it('moves a wall time that the clock change skips forward', () => {
    expect(local(at('2024-03-31', '02:30'))).toEqual({ date: '2024-03-31', time: '03:30' });
  });
});

describe('nextRepeatDueAt', () => {
  const due = at('2024-05-10', '09:00');
  it.each([
    ['daily, completed before it was due', 'daily', due, at('2024-05-10', '08:00'), '2024-05-11', '09:00'],
    ['daily, completed three days late', 'daily', due, at('2024-05-13', '10:00'), '2024-05-14', '09:00'],
    ['daily, completed exactly at an occurrence', 'daily', due, at('2024-05-13', '09:00'), '2024-05-14', '09:00'],
    ['weekly, completed the next day', 'weekly', due, at('2024-05-11', '12:00'), '2024-05-17', '09:00'],
    ['weekly, completed 20 days late', 'weekly', due, at('2024-05-30', '12:00'), '2024-05-31', '09:00'],
    ['daily into summer time', 'daily', at('2024-03-30', '09:00'), at('2024-03-30', '09:30'), '2024-03-31', '09:00'],
    ['weekly out of summer time', 'weekly', at('2024-10-21', '09:00'), at('2024-10-21', '10:00'), '2024-10-28', '09:00'],
    ['daily from 1970, decades late', 'daily', at('1970-01-05', '09:00'), at('2024-05-13', '10:00'), '2024-05-14', '09:00'],
  ] as const)('%s', (_name, repeat, dueAt, now, date, time) => {
    const next = nextRepeatDueAt(dueAt, repeat, now);
    expect(local(next)).toEqual({ date, time });
    expect(next).toBeGreaterThan(now);
  });

  it('keeps the local time across a clock change rather than a fixed 24 hours', () => {
    const before = at('2024-03-30', '09:00');
    expect(nextRepeatDueAt(before, 'daily', before)! - before).toBe(23 * HOUR);
    const autumn = at('2024-10-26', '09:00');
    expect(nextRepeatDueAt(autumn, 'daily', autumn)! - autumn).toBe(25 * HOUR);
  });

  it('reaches today from the earliest date a to-do can hold in a handful of steps', () => {
    const now = at('2024-05-13', '10:00');
    const next = nextRepeatDueAt(-MAX_TIME_MS, 'daily', now)!;
    expect(local(next)?.date).toBe('2024-05-14');
    expect(next - now).toBeLessThan(24 * HOUR);
  });

  it('gives none without repetition or past the last date that can be held', () => {
    expect(nextRepeatDueAt(due, 'none', due)).toBeNull();
    expect(nextRepeatDueAt(MAX_TIME_MS - HOUR, 'daily', MAX_TIME_MS - HOUR)).toBeNull();
  });
});

describe('completing, reopening and snoozing', () => {
  const now = at('2024-05-10', '08:00');

  it('moves a repeating to-do to its next occurrence and keeps it open', () => {
    const done = completeTodo(todo({ repeat: 'daily', notifiedAt: now }), now);
    expect(done).toMatchObject({ completed: false, completedAt: null, notifiedAt: null, updatedAt: now });
    expect(local(done.dueAt)).toEqual({ date: '2024-05-11', time: '09:00' });
  });

  it('completes a one-off to-do, and reopening makes it due again', () => {
    const done = completeTodo(todo({ notifiedAt: at('2024-05-10', '09:00') }), at('2024-05-10', '09:30'));
    expect(done).toMatchObject({ completed: true, completedAt: at('2024-05-10', '09:30') });
    const reopened = reopenTodo(done, at('2024-05-10', '10:00'));
    expect(reopened).toMatchObject({ completed: false, completedAt: null, notifiedAt: null, dueAt: done.dueAt });
    expect(isTodoDue(reopened, at('2024-05-10', '10:00'))).toBe(true);
  });

  it('completes instead of hanging when the next occurrence cannot be held', () => {
    const edge = todo({ repeat: 'weekly', dueAt: MAX_TIME_MS - HOUR });
    expect(completeTodo(edge, MAX_TIME_MS - HOUR)).toMatchObject({ completed: true, dueAt: MAX_TIME_MS - HOUR });
  });

  it.each([
    ['10:02', '10:04', false, '10:05', true],
    ['10:20', '10:20', true, '10:20', true],
  ])('snoozing an announced 10:00 to-do by 5 minutes at %s', (doneAt, checkAt, dueAtCheck, laterAt, dueLater) => {
    const announced = todo({ dueAt: at('2024-05-10', '10:00'), notifiedAt: at('2024-05-10', '10:00') });
    expect(isTodoDue(announced, at('2024-05-10', '10:01'))).toBe(false);
    const snoozed = snoozeTodo(announced, 5, at('2024-05-10', doneAt));
    expect(local(snoozed.dueAt)).toEqual({ date: '2024-05-10', time: '10:05' });
    expect(snoozed).toMatchObject({ notifiedAt: announced.notifiedAt, updatedAt: at('2024-05-10', doneAt) });
    expect(isTodoDue(snoozed, at('2024-05-10', checkAt))).toBe(dueAtCheck);
    expect(isTodoDue(snoozed, at('2024-05-10', laterAt))).toBe(dueLater);
  });
});

describe('reading to-dos', () => {
  const T = at('2024-05-01', '12:00');
  const valid = { id: 'ok', title: 'ok', dueAt: T, completed: false };

  it('fills defaults field by field', () => {
    const shared = new SharedStorage();
    shared.values.set(
      TODOS_STORAGE_KEY,
      JSON.stringify({
        items: [
          { ...valid, id: 'a', repeat: 'hourly', completedAt: 5, notifiedAt: 'x', extra: true },
          { ...valid, id: 'b', completed: true, updatedAt: 77 },
          { ...valid, id: 'c', completed: true, completedAt: 9, createdAt: 3 },
        ],
      }),
    );
    expect(loadTodos(T, shared.window())).toEqual([
      { ...valid, id: 'a', createdAt: T, updatedAt: T, completedAt: null, repeat: 'none', notifiedAt: null },
      { ...valid, id: 'b', completed: true, createdAt: T - 1, updatedAt: 77, completedAt: 77, repeat: 'none', notifiedAt: null },
      { ...valid, id: 'c', completed: true, createdAt: 3, updatedAt: 3, completedAt: 9, repeat: 'none', notifiedAt: null },
    ]);
  });

  const invalidEntries: [string, unknown][] = [
    ['dueAt past the date range', { ...valid, dueAt: MAX_TIME_MS + 1 }],
    ['dueAt before the date range', { ...valid, dueAt: -MAX_TIME_MS - 1 }],
    ['dueAt far outside', { ...valid, dueAt: 1e300 }],
    ['dueAt as text', { ...valid, dueAt: String(T) }],
    ['dueAt missing', { ...valid, dueAt: undefined }],
    ['completed missing', { ...valid, completed: undefined }],
    ['title missing', { ...valid, title: undefined }],
    ['not an object', ['ok']],
  ];

  it.each(invalidEntries)('skips an entry with %s when loading', (_name, entry) => {
    const shared = new SharedStorage();
    shared.values.set(TODOS_STORAGE_KEY, JSON.stringify([valid, entry]));
    expect(loadTodos(T, shared.window()).map((t) => t.id)).toEqual(['ok']);
  });

  it.each(invalidEntries)('rejects an import with %s', (_name, entry) => {
    expect(parseTodoList(JSON.stringify([valid, entry]), T)).toEqual({
      ok: false,
      error: '2번째 할 일 데이터가 올바르지 않아요.',
    });
  });

  it('accepts due times at the very edges of the date range', () => {
    const result = parseTodoList(
      [
        { ...valid, dueAt: MAX_TIME_MS },
        { ...valid, id: 'low', dueAt: -MAX_TIME_MS },
      ],
      T,
    );
    expect(result.ok).toBe(true);
  });

  it.each([
    ['nope', 'JSON 파일을 읽을 수 없어요.'],
    [{ items: [] }, '플루모키 할 일 백업 파일이 아니에요.'],
    [{ format: 'plumoki-memos', items: [] }, '플루모키 할 일 백업 파일이 아니에요.'],
    [[valid, { ...valid, title: 'again' }], '같은 할 일 ID가 중복되어 있어요.'],
  ])('rejects %j', (input, error) => {
    expect(parseTodoList(input, T)).toEqual({ ok: false, error });
  });

  it('reads a backup object and writes a plain array', () => {
    const result = parseTodoList({ format: 'plumoki-todos', items: [valid] }, T);
    expect(result).toMatchObject({ ok: true, items: [{ id: 'ok', createdAt: T }] });
    const shared = new SharedStorage();
    expect(saveTodos(result.ok ? result.items : [], shared.window())).toBe(true);
    expect(shared.json(TODOS_STORAGE_KEY)).toEqual(result.ok ? result.items : null);
  });
});

describe('list rules', () => {
  it('merges by updatedAt with the incoming to-do winning ties, open before completed', () => {
    const current = [
      todo({ id: 'tie', title: 'local', updatedAt: 10, dueAt: 300 }),
      todo({ id: 'newer-here', title: 'local', updatedAt: 30, dueAt: 100 }),
      todo({ id: 'done', completed: true, completedAt: 1, dueAt: 1 }),
    ];
    const incoming = [
      todo({ id: 'tie', title: 'backup', updatedAt: 10, dueAt: 300 }),
      todo({ id: 'newer-here', title: 'backup', updatedAt: 20, dueAt: 100 }),
      todo({ id: 'new', dueAt: 300 }),
    ];
    expect(mergeTodos(current, incoming).map((t) => [t.id, t.title])).toEqual([
      ['newer-here', 'local'],
      ['tie', 'backup'],
      ['new', '물 마시기'],
      ['done', '물 마시기'],
    ]);
    expect(replaceTodos([todo({ id: 'b', dueAt: 2 }), todo({ id: 'a', dueAt: 1 })]).map((t) => t.id)).toEqual(['a', 'b']);
  });

  it.each([
    [89, 'ok', 11],
    [90, 'near', 10],
    [100, 'full', 0],
  ])('capacity of %d to-dos is %s', (count, level, remaining) => {
    expect(todoCapacity(count)).toEqual({ level, count, limit: 100, remaining });
  });

  it('sorts to-dos into today, upcoming and completed by the local day', () => {
    const now = at('2024-05-10', '12:00');
    const cases: [Todo, string][] = [
      [todo({ dueAt: at('2024-05-01', '09:00') }), 'today'],
      [todo({ dueAt: at('2024-05-10', '23:59') }), 'today'],
      [todo({ dueAt: at('2024-05-11', '00:00') }), 'upcoming'],
      [todo({ completed: true, completedAt: now }), 'completed'],
    ];
    for (const [item, tab] of cases) {
      expect(['today', 'upcoming', 'completed'].filter((f) => matchesTodoFilter(item, f as never, now))).toEqual([tab]);
    }
  });
});
