// The to-do panel of the main widget: compose with date, time and repeat, three tabs, editing,
// completing, snoozing and deleting with a short undo. Everything but the list is lost on close.

import { useState, type FormEvent } from 'react';
import { CapacityWarning } from '../lists/CapacityWarning';
import { createLocalId } from '../lists/localId';
import { cutCodeUnits } from '../lists/text';
import '../lists/listPanels.css';
import { reinsertEntries, UndoToast, useUndoWindow, type RemovedEntry } from '../lists/undoWindow';
import { PanelHeader } from '../ui/PanelHeader';
import { LOCAL_DAYS } from '../util/timeSteps';
import { useSteadyNow } from '../util/useSteadyNow';
import { localDateTimeParts, parseLocalDateTime } from './localTime';
import {
  completeTodo,
  matchesTodoFilter,
  reopenTodo,
  snoozeTodo,
  TODO_FILTERS,
  TODO_REPEAT_LABELS,
  TODO_REPEATS,
  TODO_TITLE_LIMIT,
  todoCapacity,
  type Todo,
  type TodoFilter,
  type TodoRepeat,
} from './todoStore';
import './todoPanel.css';

export const TODO_UNDO_WINDOW_MS = 5000;
export const SNOOZE_MINUTES = [5, 10, 30] as const;

const TAB_LABELS: Record<TodoFilter, string> = { today: '오늘', upcoming: '예정', completed: '완료' };
const EMPTY_TEXTS: Record<TodoFilter, string> = {
  today: '오늘 할 일이 아직 없어요.',
  upcoming: '예정된 할 일이 없어요.',
  completed: '완료한 할 일이 아직 없어요.',
};

export interface TodoPanelProps {
  items: Todo[];
  onChange: (items: Todo[]) => void;
  onClose: () => void;
  /** The clock; the local clock unless a test gives another. */
  now?: () => number;
}

interface UndoEntry {
  entries: RemovedEntry<Todo>[];
  message: string;
}

interface EditForm {
  id: string;
  title: string;
  date: string;
  time: string;
  repeat: TodoRepeat;
}

let dueFormat: Intl.DateTimeFormat | null = null;

function formatDue(dueAt: number): string {
  dueFormat ??= new Intl.DateTimeFormat('ko-KR', {
    month: '2-digit',
    day: '2-digit',
    weekday: 'short',
    hour: '2-digit',
    minute: '2-digit',
  });
  try {
    return dueFormat.format(dueAt);
  } catch {
    return '';
  }
}

/** A title typed into a form: trimmed and cut, but never shorter than an imported title was. */
function typedTitle(text: string, previous = ''): string {
  return cutCodeUnits(text.trim(), Math.max(TODO_TITLE_LIMIT, previous.length));
}

function RepeatSelect({ label, value, onChange }: { label: string; value: TodoRepeat; onChange: (repeat: TodoRepeat) => void }) {
  return (
    <select aria-label={label} value={value} onChange={(event) => onChange(event.target.value as TodoRepeat)}>
      {TODO_REPEATS.map((repeat) => (
        <option key={repeat} value={repeat}>
          {TODO_REPEAT_LABELS[repeat]}
        </option>
      ))}
    </select>
  );
}

export function TodoPanel({ items, onChange, onClose, now = Date.now }: TodoPanelProps) {
  const [opened] = useState(() => localDateTimeParts(now()));
  const [title, setTitle] = useState('');
  const [date, setDate] = useState(opened.date);
  const [time, setTime] = useState(opened.time);
  const [repeat, setRepeat] = useState<TodoRepeat>('none');
  const [tab, setTab] = useState<TodoFilter>('today');
  const [edit, setEdit] = useState<EditForm | null>(null);
  const undo = useUndoWindow<UndoEntry>(TODO_UNDO_WINDOW_MS);

  // The tabs part open to-dos by the day only: the panel moves on at local midnight.
  const today = useSteadyNow(LOCAL_DAYS, now);
  const capacity = todoCapacity(items.length);
  const canAdd = title.trim().length > 0 && capacity.level !== 'full';
  const openCount = items.filter((todo) => !todo.completed).length;
  const counts = Object.fromEntries(
    TODO_FILTERS.map((filter) => [filter, items.filter((todo) => matchesTodoFilter(todo, filter, today)).length]),
  ) as Record<TodoFilter, number>;
  // Array sort is stable: equal due times keep list order.
  const shown = items.filter((todo) => matchesTodoFilter(todo, tab, today)).sort((a, b) => a.dueAt - b.dueAt);

  function replace(id: string, change: (todo: Todo) => Todo) {
    onChange(items.map((todo) => (todo.id === id ? change(todo) : todo)));
  }

  function add(event: FormEvent) {
    event.preventDefault();
    const dueAt = parseLocalDateTime(date, time);
    if (!canAdd || dueAt === null) return;
    const created = now();
    onChange([
      ...items,
      {
        id: createLocalId('todo'),
        title: typedTitle(title),
        dueAt,
        completed: false,
        createdAt: created,
        updatedAt: created,
        completedAt: null,
        repeat,
        notifiedAt: null,
      },
    ]);
    setTitle('');
  }

  function toggle(todo: Todo) {
    replace(todo.id, (current) => (current.completed ? reopenTodo(current, now()) : completeTodo(current, now())));
  }

  function startEdit(todo: Todo) {
    const parts = localDateTimeParts(todo.dueAt);
    setEdit({ id: todo.id, title: todo.title, date: parts.date, time: parts.time, repeat: todo.repeat });
  }

  function saveEdit(event: FormEvent) {
    event.preventDefault();
    if (!edit || !edit.title.trim()) return;
    const dueAt = parseLocalDateTime(edit.date, edit.time);
    if (dueAt === null) return;
    const changedAt = now();
    replace(edit.id, (todo) => ({
      ...todo,
      title: typedTitle(edit.title, todo.title),
      dueAt,
      repeat: edit.repeat,
      notifiedAt: dueAt !== todo.dueAt || edit.repeat !== todo.repeat ? null : todo.notifiedAt,
      updatedAt: changedAt,
    }));
    setEdit(null);
  }

  function remove(todo: Todo) {
    const index = items.findIndex((item) => item.id === todo.id);
    if (index < 0) return;
    onChange(items.filter((_, position) => position !== index));
    if (edit?.id === todo.id) setEdit(null);
    undo.offer({ entries: [{ entry: items[index], index }], message: '할 일을 삭제했어요.' });
  }

  function clearCompleted() {
    const entries = items.flatMap((entry, index) => (entry.completed ? [{ entry, index }] : []));
    if (entries.length === 0) return;
    onChange(items.filter((todo) => !todo.completed));
    setEdit(null);
    undo.offer({ entries, message: `완료한 할 일 ${entries.length}개를 삭제했어요.` });
  }

  function restore() {
    if (!undo.pending) return;
    onChange(reinsertEntries(items, undo.pending.entries));
    undo.settle();
  }

  return (
    <section className="pixel-panel todo-panel" aria-label="할 일">
      <PanelHeader title="✓ TO DO LIST" count={openCount} closeLabel="할 일 닫기" onClose={onClose} />

      <form className="todo-compose" onSubmit={add}>
        <input
          type="text"
          value={title}
          maxLength={TODO_TITLE_LIMIT}
          placeholder="할 일을 입력해 줘…"
          onChange={(event) => setTitle(event.target.value)}
        />
        <div className="todo-compose-row">
          <input type="date" aria-label="할 일 날짜" value={date} onChange={(event) => setDate(event.target.value)} />
          <input type="time" aria-label="할 일 시간" value={time} onChange={(event) => setTime(event.target.value)} />
          <RepeatSelect label="할 일 반복" value={repeat} onChange={setRepeat} />
          <button type="submit" disabled={!canAdd}>
            추가
          </button>
        </div>
      </form>

      <CapacityWarning
        capacity={capacity}
        near={(remaining) => `할 일을 ${remaining}개 더 저장하면 권장 한도에 도달해요.`}
        full={(limit) => `할 일 권장 한도 ${limit}개에 도달했어요. 완료 항목을 백업하거나 정리해 주세요.`}
      />

      <div className="todo-tab-row">
        <div className="todo-tabs" role="tablist" aria-label="할 일 보기">
          {TODO_FILTERS.map((filter) => (
            <button
              key={filter}
              type="button"
              role="tab"
              aria-selected={tab === filter}
              data-active={tab === filter}
              onClick={() => setTab(filter)}
            >
              {`${TAB_LABELS[filter]} ${counts[filter]}`}
            </button>
          ))}
        </div>
        {counts.completed > 0 && (
          <button type="button" className="todo-clear-completed" onClick={clearCompleted}>
            완료 비우기
          </button>
        )}
      </div>

      {shown.length > 0 ? (
        <ul className="todo-list">
          {shown.map((todo) => {
            const editing = edit?.id === todo.id ? edit : null;
            return (
              <li key={todo.id} className="todo-item" data-completed={todo.completed}>
                <button
                  type="button"
                  className="todo-check"
                  aria-label={todo.completed ? '완료 취소' : '완료'}
                  onClick={() => toggle(todo)}
                >
                  {todo.completed ? '✓' : ''}
                </button>
                {editing ? (
                  <form className="todo-edit-form" onSubmit={saveEdit}>
                    <input
                      type="text"
                      aria-label="할 일 내용 수정"
                      autoFocus
                      maxLength={TODO_TITLE_LIMIT}
                      value={editing.title}
                      onChange={(event) => setEdit({ ...editing, title: event.target.value })}
                    />
                    <div className="todo-edit-row">
                      <input
                        type="date"
                        aria-label="수정할 날짜"
                        value={editing.date}
                        onChange={(event) => setEdit({ ...editing, date: event.target.value })}
                      />
                      <input
                        type="time"
                        aria-label="수정할 시간"
                        value={editing.time}
                        onChange={(event) => setEdit({ ...editing, time: event.target.value })}
                      />
                      <RepeatSelect
                        label="수정할 반복"
                        value={editing.repeat}
                        onChange={(next) => setEdit({ ...editing, repeat: next })}
                      />
                    </div>
                    <div className="todo-edit-row">
                      <button type="submit" disabled={!editing.title.trim()}>
                        저장
                      </button>
                      <button type="button" onClick={() => setEdit(null)}>
                        취소
                      </button>
                    </div>
                  </form>
                ) : (
                  <>
                    <div className="todo-body">
                      <span className="todo-title">{todo.title}</span>
                      <span className="todo-meta">
                        <time className="todo-due">{formatDue(todo.dueAt)}</time>
                        {todo.repeat !== 'none' && <span className="todo-repeat">{`↻ ${TODO_REPEAT_LABELS[todo.repeat]}`}</span>}
                      </span>
                    </div>
                    <div className="todo-item-actions">
                      <button type="button" onClick={() => startEdit(todo)}>
                        수정
                      </button>
                      {!todo.completed && (
                        <span className="todo-snooze">
                          <span>미루기</span>
                          {SNOOZE_MINUTES.map((minutes) => (
                            <button
                              key={minutes}
                              type="button"
                              onClick={() => replace(todo.id, (current) => snoozeTodo(current, minutes, now()))}
                            >
                              {`${minutes}분`}
                            </button>
                          ))}
                        </span>
                      )}
                      <button type="button" className="todo-delete" aria-label="할 일 삭제" onClick={() => remove(todo)}>
                        ×
                      </button>
                    </div>
                  </>
                )}
              </li>
            );
          })}
        </ul>
      ) : (
        <p className="panel-empty">{EMPTY_TEXTS[tab]}</p>
      )}

      {undo.pending && <UndoToast message={undo.pending.message} onUndo={restore} />}
    </section>
  );
}
