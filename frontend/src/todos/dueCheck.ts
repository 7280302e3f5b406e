// The to-do reminder: once a second the main view hands the earliest due to-do, one at a time,
// to the alert pipeline as a "todo" alert and marks it notified.

import { isTodoDue, markTodoNotified, type Todo } from './todoStore';

export const TODO_ALERT_TITLE = '플루모키 할 일 알림';
export const TODO_CHECK_INTERVAL_MS = 1000;

export interface TodoAlert {
  id: string;
  kind: 'todo';
  title: string;
  body: string;
  createdAt: number;
  readAt: null;
  action: { type: 'complete-todo'; taskId: string; dueAt: number };
}

export interface TodoNotification {
  title: string;
  body: string;
}

export interface TodoReminder {
  /** The list with the announced to-do marked notified. */
  todos: Todo[];
  alert: TodoAlert;
  notification: TodoNotification;
}

/** The part of an alert in the history that the reminder id depends on. */
export interface KnownAlert {
  id: string;
  createdAt: number;
}

/**
 * The alert id of a reminder: "todo-{id}-{dueAt}". The history ignores an id it already holds,
 * so when that id was raised before the to-do's last change (it was reopened, or moved back to
 * a due time it had before), the reminder for the new state carries the change time as well.
 * An alert raised after the last change is this very reminder, and keeps the plain id.
 */
export function todoReminderId(todo: Todo, history: readonly KnownAlert[]): string {
  const id = `todo-${todo.id}-${todo.dueAt}`;
  const earlier = history.find((alert) => alert.id === id);
  if (earlier && earlier.createdAt < todo.updatedAt) return `${id}-${todo.updatedAt}`;
  return id;
}

/**
 * One run of the due check. Nothing happens while the todo category is off: due to-dos stay
 * unmarked and are announced once it is back on. Otherwise the due to-do with the smallest
 * `dueAt` (list order among equals) is marked notified and its alert returned.
 */
export function checkDueTodos(
  todos: readonly Todo[],
  now: number,
  todoCategoryOn: boolean,
  history: readonly KnownAlert[] = [],
): TodoReminder | null {
  if (!todoCategoryOn) return null;
  let dueIndex = -1;
  todos.forEach((todo, index) => {
    if (!isTodoDue(todo, now)) return;
    if (dueIndex < 0 || todo.dueAt < todos[dueIndex].dueAt) dueIndex = index;
  });
  if (dueIndex < 0) return null;
  const todo = todos[dueIndex];
  const next = [...todos];
  next[dueIndex] = markTodoNotified(todo, now);
  return {
    todos: next,
    alert: {
      id: todoReminderId(todo, history),
      kind: 'todo',
      title: TODO_ALERT_TITLE,
      body: todo.title,
      createdAt: now,
      readAt: null,
      action: { type: 'complete-todo', taskId: todo.id, dueAt: todo.dueAt },
    },
    notification: { title: TODO_ALERT_TITLE, body: todo.title },
  };
}

export interface TodoDueCheckDeps {
  /** The main view's current list, read through its mirror. */
  getTodos: () => readonly Todo[];
  setTodos: (todos: Todo[]) => void;
  isTodoCategoryOn: () => boolean;
  /** The current alert history. */
  getAlerts: () => readonly KnownAlert[];
  emitAlert: (alert: TodoAlert, category: 'todo', notification: TodoNotification) => void;
  now?: () => number;
}

/**
 * The task the main view runs at mount, every second and whenever its to-do list changes.
 * The list is marked before the alert goes out, so a failed notification never repeats it.
 */
export function runTodoDueCheck(deps: TodoDueCheckDeps): boolean {
  const now = (deps.now ?? Date.now)();
  const reminder = checkDueTodos(deps.getTodos(), now, deps.isTodoCategoryOn(), deps.getAlerts());
  if (!reminder) return false;
  deps.setTodos(reminder.todos);
  deps.emitAlert(reminder.alert, 'todo', reminder.notification);
  return true;
}

export interface IntervalScheduler {
  setInterval(callback: () => void, milliseconds: number): unknown;
  clearInterval(handle: unknown): void;
}

const globalIntervals: IntervalScheduler = {
  setInterval: (callback, milliseconds) => globalThis.setInterval(callback, milliseconds),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof globalThis.setInterval>),
};

/**
 * Runs the check at once and then every second until the returned stop is called. The main
 * view starts it again whenever its to-do list changes, which runs the next check at once.
 */
export function startTodoDueCheck(deps: TodoDueCheckDeps, scheduler: IntervalScheduler = globalIntervals): () => void {
  runTodoDueCheck(deps);
  const handle = scheduler.setInterval(() => runTodoDueCheck(deps), TODO_CHECK_INTERVAL_MS);
  return () => scheduler.clearInterval(handle);
}
