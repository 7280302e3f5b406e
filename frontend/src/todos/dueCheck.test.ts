import { describe, expect, it } from 'vitest';
import { checkDueTodos, runTodoDueCheck, startTodoDueCheck, type KnownAlert, type TodoAlert } from './dueCheck';
import { completeTodo, reopenTodo, type Todo } from './todoStore';

const MIN = 60_000;
const T = 1_715_331_600_000; // a due time

function todo(id: string, dueAt: number, extra: Partial<Todo> = {}): Todo {
  return {
    id,
    title: `할 일 ${id}`,
    dueAt,
    completed: false,
    createdAt: T - 60 * MIN,
    updatedAt: T - 60 * MIN,
    completedAt: null,
    repeat: 'none',
    notifiedAt: null,
    ...extra,
  };
}

/** Runs the check the way the main view does: again after every list change. */
function drain(start: Todo[], now: number, categoryOn: boolean, history: KnownAlert[] = []) {
  let todos = start;
  const alerts: TodoAlert[] = [];
  for (let guard = 0; guard < 10; guard += 1) {
    const reminder = checkDueTodos(todos, now, categoryOn, [...history, ...alerts]);
    if (!reminder) break;
    todos = reminder.todos;
    alerts.push(reminder.alert);
  }
  return { todos, alerts };
}

describe('checkDueTodos', () => {
  it('announces the earliest due to-do first, one per run, and marks each', () => {
    const list = [todo('later', T + MIN), todo('first', T), todo('future', T + 60 * MIN), todo('same', T)];
    const reminder = checkDueTodos(list, T + 2 * MIN, true);
    expect(reminder?.alert).toEqual({
      id: `todo-first-${T}`,
      kind: 'todo',
      title: '플루모키 할 일 알림',
      body: '할 일 first',
      createdAt: T + 2 * MIN,
      readAt: null,
      action: { type: 'complete-todo', taskId: 'first', dueAt: T },
    });
    expect(reminder?.notification).toEqual({ title: '플루모키 할 일 알림', body: '할 일 first' });
    expect(reminder?.todos[1]).toMatchObject({ notifiedAt: T + 2 * MIN, updatedAt: T + 2 * MIN });

    const { alerts, todos } = drain(list, T + 2 * MIN, true);
    expect(alerts.map((a) => a.action.taskId)).toEqual(['first', 'same', 'later']);
    expect(todos.map((t) => t.notifiedAt !== null)).toEqual([true, true, false, true]);
  });

  it('waits while the todo category is off and announces both once it is on', () => {
    const list = [todo('b', T + MIN), todo('a', T)];
    expect(checkDueTodos(list, T + 5 * MIN, false)).toBeNull();
    expect(drain(list, T + 6 * MIN, true).alerts.map((a) => a.id)).toEqual([`todo-a-${T}`, `todo-b-${T + MIN}`]);
  });

  it('skips completed, future and already announced to-dos', () => {
    const list = [
      todo('done', T, { completed: true, completedAt: T }),
      todo('future', T + MIN),
      todo('announced', T, { notifiedAt: T }),
    ];
    expect(checkDueTodos(list, T, true)).toBeNull();
  });

  it('reminds a reopened to-do again although its first reminder is still in the history', () => {
    const first = drain([todo('x', T)], T, true);
    const history = first.alerts;
    const done = completeTodo(first.todos[0], T + 5 * MIN);
    const reopened = reopenTodo(done, T + 9 * MIN);
    const again = checkDueTodos([reopened], T + 9 * MIN, true, history);
    expect(again?.alert.id).toBe(`todo-x-${T}-${T + 9 * MIN}`);
    expect(again?.alert.id).not.toBe(history[0].id);
    expect(again?.alert.action).toEqual({ type: 'complete-todo', taskId: 'x', dueAt: T });
  });

  it('reminds a to-do moved back to a due time it was announced for', () => {
    const history = [{ id: `todo-x-${T}`, createdAt: T }];
    const edited = todo('x', T, { notifiedAt: null, updatedAt: T + 20 * MIN });
    expect(checkDueTodos([edited], T + 20 * MIN, true, history)?.alert.id).toBe(`todo-x-${T}-${T + 20 * MIN}`);
  });

  it('keeps the plain id when the stored list merely missed its marking', () => {
    // The alert went out, but the list with notifiedAt was not saved before the page ended.
    const history = [{ id: `todo-x-${T}`, createdAt: T + 1000 }];
    expect(checkDueTodos([todo('x', T)], T + 5000, true, history)?.alert.id).toBe(`todo-x-${T}`);
  });
});

describe('the due check task', () => {
  it('marks the list before it hands the alert on', () => {
    const log: string[] = [];
    let todos = [todo('a', T)];
    const ran = runTodoDueCheck({
      getTodos: () => todos,
      setTodos: (next) => {
        log.push('set');
        todos = next;
      },
      isTodoCategoryOn: () => true,
      getAlerts: () => [],
      emitAlert: (alert, category, notification) => log.push(`emit ${alert.id} ${category} ${notification.body}`),
      now: () => T,
    });
    expect(ran).toBe(true);
    expect(log).toEqual(['set', `emit todo-a-${T} todo 할 일 a`]);
    expect(todos[0].notifiedAt).toBe(T);
  });

  it('runs at once, then on every tick until stopped', () => {
    let tick: (() => void) | undefined;
    let cleared = false;
    const scheduler = {
      setInterval: (callback: () => void, ms: number) => {
        expect(ms).toBe(1000);
        tick = callback;
        return 7;
      },
      clearInterval: (handle: unknown) => {
        cleared = handle === 7;
      },
    };
    let now = T - MIN;
    let todos = [todo('a', T)];
    const emitted: string[] = [];
    const stop = startTodoDueCheck(
      {
        getTodos: () => todos,
        setTodos: (next) => (todos = next),
        isTodoCategoryOn: () => true,
        getAlerts: () => [],
        emitAlert: (alert) => emitted.push(alert.id),
        now: () => now,
      },
      scheduler,
    );
    expect(emitted).toEqual([]);
    now = T;
    tick?.();
    tick?.();
    expect(emitted).toEqual([`todo-a-${T}`]);
    stop();
    expect(cleared).toBe(true);
  });
});
