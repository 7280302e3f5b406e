// The whole page of a sticky-note window: one memo as a small floating note, edited in place and
// saved on every change. The stored list is the truth; other windows' changes arrive as
// storage events.

import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import type { ShellBridge } from '../shell/bridge';
import { windowFlagWasApplied } from '../shell/layoutSaveErrors';
import { DRAG_REGION_ATTRIBUTE } from '../shell/shellGestures';
import { useMountedRef } from '../util/useMountedRef';
import { MEMO_COLORS, MEMO_TEXT_LIMIT, loadMemos, updateMemo, type Memo, type MemoPatch } from './memoStore';
import './stickyNote.css';

export const SAVED_TEXT = '저장됨';
export const SAVING_TEXT = '저장 중…';
export const SAVED_DELAY_MS = 450;

export interface StickyNoteViewProps {
  noteId: string;
  /** The shell bridge, or null when the page runs without the shell. */
  bridge: ShellBridge | null;
  now?: () => number;
}

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: 'true' };

function findMemo(id: string, now: number): Memo | null {
  return loadMemos(now).find((memo) => memo.id === id) ?? null;
}

export function StickyNoteView({ noteId, bridge, now = Date.now }: StickyNoteViewProps) {
  const [memo, setMemo] = useState<Memo | null>(() => findMemo(noteId, now()));
  const [status, setStatus] = useState(SAVED_TEXT);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const shown = useRef(false);
  const alive = useMountedRef();

  useEffect(() => {
    if (!bridge || shown.current) return;
    shown.current = true;
    bridge.invoke('show_current_window_when_ready').catch(() => undefined);
  }, [bridge]);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      // A null key means the whole storage was cleared.
      if (event.key === MEMOS_STORAGE_KEY || event.key === null) setMemo(findMemo(noteId, now()));
    };
    window.addEventListener('storage', onStorage);
    return () => {
      window.removeEventListener('storage', onStorage);
      if (statusTimer.current !== null) clearTimeout(statusTimer.current);
      statusTimer.current = null;
    };
  }, [noteId, now]);

  const closeWindow = useCallback(() => {
    if (bridge) bridge.invoke('close_current_window').catch(() => undefined);
    else window.close();
  }, [bridge]);

  function saveWithStatus(patch: MemoPatch) {
    setStatus(SAVING_TEXT);
    const updated = updateMemo(noteId, patch, now());
    if (updated) setMemo(updated);
    if (statusTimer.current !== null) clearTimeout(statusTimer.current);
    statusTimer.current = setTimeout(() => {
      statusTimer.current = null;
      setStatus(SAVED_TEXT);
    }, SAVED_DELAY_MS);
  }

  async function togglePin(current: Memo) {
    const previous = current.pinned;
    const enabled = !previous;
    const updated = updateMemo(noteId, { pinned: enabled }, now());
    if (updated) setMemo(updated);
    if (!bridge) return;
    try {
      await bridge.invoke('set_current_window_always_on_top', { enabled });
    } catch (error) {
      if (windowFlagWasApplied(error)) return;
      // The window kept its old flag, so the note must not claim otherwise. A later toggle that
      // already changed the flag again is left alone.
      if (findMemo(noteId, now())?.pinned !== enabled) return;
      const reverted = updateMemo(noteId, { pinned: previous }, now());
      if (reverted && alive.current) setMemo(reverted);
    }
  }

  // The shell's resize drag always starts from the south-east corner.
  function startResize(event: PointerEvent) {
    if (event.button !== 0 || !bridge) return;
    event.preventDefault();
    bridge.invoke('window.start_resize_dragging').catch(() => undefined);
  }

  if (!memo) {
    return (
      <div className="sticky-note missing">
        <p>메모를 찾지 못했어요.</p>
        <button type="button" onClick={closeWindow}>
          닫기
        </button>
      </div>
    );
  }

  return (
    <div className="sticky-note" data-color={memo.color}>
      <header className="sticky-header" {...dragRegion}>
        <span className="sticky-title" {...dragRegion}>
          MEMO
        </span>
        <button
          type="button"
          className="sticky-pin"
          data-active={memo.pinned}
          title={memo.pinned ? '항상 위 끄기' : '항상 위 켜기'}
          aria-label={memo.pinned ? '항상 위 끄기' : '항상 위 켜기'}
          aria-pressed={memo.pinned}
          onClick={() => void togglePin(memo)}
        >
          ◆
        </button>
        <button type="button" className="sticky-close" aria-label="포스트잇 닫기" onClick={closeWindow}>
          ×
        </button>
      </header>
      <div className="sticky-color-picker" role="group" aria-label="포스트잇 색상">
        {MEMO_COLORS.map((color) => (
          <button
            key={color}
            type="button"
            className="sticky-swatch"
            data-color={color}
            data-active={memo.color === color}
            aria-label={`${color} 색상`}
            aria-pressed={memo.color === color}
            onClick={() => saveWithStatus({ color })}
          />
        ))}
      </div>
      <textarea
        className="sticky-text"
        aria-label="메모 내용"
        maxLength={MEMO_TEXT_LIMIT}
        value={memo.text}
        onChange={(event) => saveWithStatus({ text: event.target.value })}
      />
      <footer className="sticky-footer">
        <span className="sticky-save-status" role="status">
          {status}
        </span>
        <span
          className="sticky-resize"
          role="button"
          aria-label="포스트잇 크기 조절"
          title="크기 조절"
          onPointerDown={startResize}
        >
          ◢
        </span>
      </footer>
    </div>
  );
}
