// The memo and to-do lists of the main view: loaded at mount, saved on every change, and the memo
// list kept in step with the sticky-note windows, whose edits arrive as storage events.

import { useCallback, useEffect, useRef, useState } from 'react';
import { createMemoReloader } from '../memos/memoReload';
import { loadMemos, saveMemos, type Memo } from '../memos/memoStore';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import { loadTodos, saveTodos, type Todo } from '../todos/todoStore';
import { useMirroredState } from '../util/useMirroredState';

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry === b[index]);
}

export function useStoredLists() {
  const [memos, setMemos, memosRef] = useMirroredState<Memo[]>(() => loadMemos());
  const [todos, setTodos, todosRef] = useMirroredState<Todo[]>(() => loadTodos());
  // Lists taken in after another window wrote the memo key. The save effect skips them: the
  // reload already wrote back what had to be, and by the time the effect runs that window may
  // have written again, so an echo would put the older list over its newer text.
  const reloadedMemoLists = useRef(new WeakSet<Memo[]>());
  const [memoReloader] = useState(() => createMemoReloader());

  // This window's own memo changes (panel, undo, import), as opposed to lists read back.
  const changeMemos = useCallback(
    (next: Memo[]) => {
      memoReloader.changed(memosRef.current, next);
      setMemos(next);
    },
    [memoReloader, memosRef, setMemos],
  );

  // A save merged with another window's edits hands back what it wrote.
  useEffect(() => {
    if (reloadedMemoLists.current.has(memos)) return;
    const written = saveMemos(memos);
    if (!sameList(written, memos)) setMemos(written);
  }, [memos, setMemos]);

  useEffect(() => {
    saveTodos(todos);
  }, [todos]);

  // A sticky-note window may have written before this window's latest save reached it, so its
  // list is merged with ours rather than taken as it is.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== MEMOS_STORAGE_KEY && event.key !== null) return;
      // A null key means the whole storage was cleared: nothing to merge with.
      const reloaded = event.key === null ? loadMemos() : memoReloader.reload(memosRef.current);
      reloadedMemoLists.current.add(reloaded);
      setMemos(reloaded);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [memoReloader, memosRef, setMemos]);

  return { memos, memosRef, changeMemos, todos, todosRef, setTodos };
}
