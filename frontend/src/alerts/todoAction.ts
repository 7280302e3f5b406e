// The complete-todo action: only the very reminder that the alert announced is completed; a to-do
// snoozed or completed since then is left alone (the alert is still marked read).
import { completeTodo, type Todo } from '../todos/todoStore';
import type { AlertAction } from './alertModel';

export function completeTodoFromAlert(
  todos: readonly Todo[],
  action: Extract<AlertAction, { type: 'complete-todo' }>,
  now: number,
): Todo[] {
  if (action.dueAt === undefined) return todos as Todo[];
  const index = todos.findIndex((todo) => todo.id === action.taskId);
  if (index < 0) return todos as Todo[];
  const todo = todos[index];
  if (todo.completed || todo.dueAt !== action.dueAt) return todos as Todo[];
  const next = [...todos];
  next[index] = completeTodo(todo, now);
  return next;
}
