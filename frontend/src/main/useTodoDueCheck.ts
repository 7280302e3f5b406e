// The to-do reminder: every second, and at once whenever the list changes.

import { useEffect, type RefObject } from 'react';
import type { AlertCenter } from '../alerts/alertCenter';
import type { DesktopSettings } from '../settings/desktopSettings';
import { startTodoDueCheck } from '../todos/dueCheck';
import type { Todo } from '../todos/todoStore';

export function useTodoDueCheck(
  todos: Todo[],
  todosRef: RefObject<Todo[]>,
  setTodos: (todos: Todo[]) => void,
  settingsRef: RefObject<DesktopSettings>,
  center: AlertCenter,
): void {
  useEffect(
    () =>
      startTodoDueCheck({
        getTodos: () => todosRef.current,
        setTodos,
        isTodoCategoryOn: () => settingsRef.current.notificationCategories.todo,
        getAlerts: () => center.alerts,
        emitAlert: (alert, category, notification) => {
          center.emitAlert(alert, category, notification);
        },
      }),
    [todos, todosRef, setTodos, settingsRef, center],
  );
}
