// An open, unrepeated to-do added at 08:00 on 1 May 2024 (local time), with what a test sets.

import { parseLocalDateTime } from '../localTime';
import type { Todo } from '../todoStore';

export function todoFixture(fields: Pick<Todo, 'id' | 'dueAt'> & Partial<Todo>): Todo {
  const created = parseLocalDateTime('2024-05-01', '08:00')!;
  return {
    title: `할 일 ${fields.id}`,
    completed: false,
    createdAt: created,
    updatedAt: created,
    completedAt: null,
    repeat: 'none',
    notifiedAt: null,
    ...fields,
  };
}
