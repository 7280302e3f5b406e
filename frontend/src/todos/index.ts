// To-dos: the store, the panel and the once-a-second due check of the main view.

export {
  checkDueTodos,
  runTodoDueCheck,
  startTodoDueCheck,
  TODO_ALERT_TITLE,
  TODO_CHECK_INTERVAL_MS,
  todoReminderId,
  type KnownAlert,
  type TodoAlert,
  type TodoDueCheckDeps,
  type TodoNotification,
  type TodoReminder,
} from './dueCheck';
export {
  endOfLocalDay,
  isRepresentableTime,
  localDateTimeParts,
  MAX_TIME_MS,
  parseLocalDateTime,
  type LocalDateTimeParts,
} from './localTime';
export { TodoPanel, type TodoPanelProps } from './TodoPanel';
export {
  compareTodos,
  completeTodo,
  isTodoDue,
  loadTodos,
  markTodoNotified,
  matchesTodoFilter,
  mergeTodos,
  nextRepeatDueAt,
  parseTodoList,
  readTodo,
  reopenTodo,
  replaceTodos,
  saveTodos,
  snoozeTodo,
  TODO_FILTERS,
  TODO_REPEAT_LABELS,
  TODO_REPEATS,
  todoCapacity,
  type Todo,
  type TodoFilter,
  type TodoListResult,
  type TodoRepeat,
} from './todoStore';
