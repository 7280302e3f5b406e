// The short undo after a delete in the memo and to-do panels: the deleted entries with their
// places, kept for a few seconds behind a toast; a newer delete replaces the older offer.

import { useEffect, useRef, useState } from 'react';

export interface RemovedEntry<T> {
  entry: T;
  index: number;
}

/** Puts removed entries back at their old places (in index order); ids still present are skipped. */
export function reinsertEntries<T extends { id: string }>(list: readonly T[], removed: readonly RemovedEntry<T>[]): T[] {
  const next = [...list];
  for (const { entry, index } of [...removed].sort((a, b) => a.index - b.index)) {
    if (next.some((item) => item.id === entry.id)) continue;
    next.splice(Math.min(index, next.length), 0, entry);
  }
  return next;
}

/** The offer on show, if any; `offer` shows one for `windowMs`, `settle` takes it away. */
export function useUndoWindow<T>(windowMs: number) {
  const [pending, setPending] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  useEffect(() => stopTimer, []);

  const offer = (entry: T) => {
    setPending(entry);
    stopTimer();
    timer.current = setTimeout(() => {
      timer.current = null;
      setPending(null);
    }, windowMs);
  };

  const settle = () => {
    stopTimer();
    setPending(null);
  };

  return { pending, offer, settle };
}

export function UndoToast({ message, onUndo }: { message: string; onUndo: () => void }) {
  return (
    <div className="undo-toast" role="status">
      <span>{message}</span>
      <button type="button" onClick={onUndo}>
        되돌리기
      </button>
    </div>
  );
}
