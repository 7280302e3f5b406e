import { describe, expect, it } from 'vitest';
import type { Todo } from '../todos/todoStore';
import { completeTodoFromAlert } from './todoAction';

const NOW = new Date(2026, 4, 20, 10).getTime();
const DUE = NOW - 60_000;

function todo(overrides: Partial<Todo> = {}): Todo {
  return {
    id: 't1',
    title: '빨래 걷기',
    dueAt: DUE,
    completed: false,
    createdAt: NOW - 3600_000,
    updatedAt: NOW - 3600_000,
    completedAt: null,
    repeat: 'none',
    notifiedAt: DUE,
    ...overrides,
  };
}

describe('completeTodoFromAlert', () => {
  it('completes the announced to-do', () => {
    const [done] = completeTodoFromAlert([todo()], { type: 'complete-todo', taskId: 't1', dueAt: DUE }, NOW);
    expect(done).toMatchObject({ completed: true, completedAt: NOW });
  });

  it('moves a repeating to-do to its next due time', () => {
    const [moved] = completeTodoFromAlert([todo({ repeat: 'daily' })], { type: 'complete-todo', taskId: 't1', dueAt: DUE }, NOW);
    expect(moved.completed).toBe(false);
    expect(moved.dueAt).toBe(new Date(2026, 4, 21, 9, 59).getTime());
  });

  it.each([
    ['snoozed since', todo({ dueAt: DUE + 600_000 }), DUE],
    ['completed since', todo({ completed: true, completedAt: NOW - 5 }), DUE],
    ['not named with a due time', todo(), undefined],
  ])('leaves a to-do %s alone', (_label, item, dueAt) => {
    const list = [item];
    expect(completeTodoFromAlert(list, { type: 'complete-todo', taskId: 't1', dueAt }, NOW)).toBe(list);
  });
});
