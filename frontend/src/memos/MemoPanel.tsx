// The memo panel of the main widget: compose, search, edit, delete with a short undo, and
// tearing a memo off into a sticky note. Everything but the list itself is lost on close.

import { useMemo, useState, type FormEvent } from 'react';
import { PanelHeader } from '../ui/PanelHeader';
import { CapacityWarning } from '../lists/CapacityWarning';
import { createLocalId } from '../lists/localId';
import {
  MEMO_COLOR_LABELS,
  MEMO_COLORS,
  MEMO_TEXT_LIMIT,
  deriveMemoList,
  memoCapacity,
  memoTextLimit,
  type Memo,
  type MemoColor,
} from './memoStore';
import { cutCodeUnits, exceedsCodePoints, firstCodePoints } from '../lists/text';
import { reinsertEntries, UndoToast, useUndoWindow, type RemovedEntry } from '../lists/undoWindow';
import '../lists/listPanels.css';
import './memoPanel.css';

export const MEMO_PREVIEW_CODE_POINTS = 120;
export const UNDO_WINDOW_MS = 5000;

export interface MemoPanelProps {
  notes: Memo[];
  onChange: (notes: Memo[]) => void;
  onOpenSticky: (memo: Memo) => void;
  onClose: () => void;
  /** The clock; the local clock unless a test gives another. */
  now?: () => number;
}

interface EditForm {
  id: string;
  text: string;
  color: MemoColor;
}

function lowerKo(text: string): string {
  return text.toLocaleLowerCase('ko-KR');
}

function ColorSelect({ value, onChange }: { value: MemoColor; onChange: (color: MemoColor) => void }) {
  return (
    <label className="memo-color-select">
      <span>색상</span>
      <select aria-label="색상" value={value} onChange={(event) => onChange(event.target.value as MemoColor)}>
        {MEMO_COLORS.map((color) => (
          <option key={color} value={color}>
            {MEMO_COLOR_LABELS[color]}
          </option>
        ))}
      </select>
    </label>
  );
}

export function MemoPanel({ notes, onChange, onOpenSticky, onClose, now = Date.now }: MemoPanelProps) {
  const [composeText, setComposeText] = useState('');
  const [composeColor, setComposeColor] = useState<MemoColor>('yellow');
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [edit, setEdit] = useState<EditForm | null>(null);
  const undo = useUndoWindow<RemovedEntry<Memo>>(UNDO_WINDOW_MS);

  const capacity = memoCapacity(notes.length);
  const trimmedCompose = composeText.trim();
  const canAdd = trimmedCompose.length > 0 && capacity.level !== 'full';

  const query = lowerKo(search.trim());
  const shown = useMemo(() => (query ? notes.filter((memo) => lowerKo(memo.text).includes(query)) : notes), [notes, query]);

  // Every new list is marked as made from the list on show, so that saving it merges against
  // the stored list that one came from, even when the window has read a newer one since.
  function change(next: Memo[]) {
    onChange(deriveMemoList(notes, next));
  }

  function expand(id: string, open: boolean) {
    setExpanded((previous) => {
      const next = new Set(previous);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    });
  }

  function add(event: FormEvent) {
    event.preventDefault();
    if (!canAdd) return;
    const at = now();
    const memo: Memo = {
      id: createLocalId('memo'),
      text: cutCodeUnits(trimmedCompose, MEMO_TEXT_LIMIT),
      color: composeColor,
      pinned: true,
      createdAt: at,
      updatedAt: at,
    };
    change([memo, ...notes]);
    setComposeText('');
  }

  function startEdit(memo: Memo) {
    setEdit({ id: memo.id, text: memo.text, color: memo.color });
    expand(memo.id, true);
  }

  function saveEdit(event: FormEvent) {
    event.preventDefault();
    if (!edit) return;
    const text = edit.text.trim();
    if (!text) return;
    const at = now();
    change(
      notes.map((memo) =>
        memo.id === edit.id
          ? { ...memo, text: cutCodeUnits(text, memoTextLimit(memo.text)), color: edit.color, updatedAt: at }
          : memo,
      ),
    );
    setEdit(null);
  }

  function remove(memo: Memo) {
    const index = notes.findIndex((item) => item.id === memo.id);
    if (index < 0) return;
    change(notes.filter((_, position) => position !== index));
    if (edit?.id === memo.id) setEdit(null);
    undo.offer({ entry: notes[index], index });
  }

  function restore() {
    const removed = undo.pending;
    if (!removed || notes.some((memo) => memo.id === removed.entry.id)) return;
    change(reinsertEntries(notes, [removed]));
    undo.settle();
  }

  return (
    <section className="pixel-panel memo-panel" aria-label="메모">
      <PanelHeader title="▤ MEMO PAD" count={String(notes.length).padStart(2, '0')} closeLabel="메모 닫기" onClose={onClose} />

      <form className="memo-compose" onSubmit={add}>
        <textarea
          value={composeText}
          maxLength={MEMO_TEXT_LIMIT}
          placeholder="기억해 둘 내용을 적어 줘…"
          onChange={(event) => setComposeText(event.target.value)}
        />
        <div className="memo-compose-row">
          <ColorSelect value={composeColor} onChange={setComposeColor} />
          <button type="submit" disabled={!canAdd}>
            메모 저장
          </button>
        </div>
      </form>

      <CapacityWarning
        capacity={capacity}
        near={(remaining) => `메모를 ${remaining}개 더 저장하면 권장 한도에 도달해요.`}
        full={(limit) => `메모 권장 한도 ${limit}개에 도달했어요. 기존 메모를 백업하거나 정리해 주세요.`}
      />

      <div className="memo-search">
        <span aria-hidden="true">⌕</span>
        <input
          type="search"
          value={search}
          placeholder="메모 검색"
          aria-label="메모 검색"
          onChange={(event) => setSearch(event.target.value)}
        />
        <span className="memo-search-count">{shown.length}</span>
      </div>

      {shown.length > 0 ? (
        <ul className="memo-list">
          {shown.map((memo) => {
            const editing = edit?.id === memo.id ? edit : null;
            const isLong = exceedsCodePoints(memo.text, MEMO_PREVIEW_CODE_POINTS);
            const isOpen = expanded.has(memo.id);
            return (
              <li key={memo.id} className="memo-card" data-color={editing ? editing.color : memo.color}>
                {editing ? (
                  <form className="memo-edit-form" onSubmit={saveEdit}>
                    <textarea
                      aria-label="메모 내용 수정"
                      autoFocus
                      maxLength={MEMO_TEXT_LIMIT}
                      value={editing.text}
                      onChange={(event) => setEdit({ ...editing, text: event.target.value })}
                    />
                    <div className="memo-edit-row">
                      <ColorSelect value={editing.color} onChange={(color) => setEdit({ ...editing, color })} />
                      <button type="submit" disabled={!editing.text.trim()}>
                        저장
                      </button>
                      <button type="button" onClick={() => setEdit(null)}>
                        취소
                      </button>
                    </div>
                  </form>
                ) : (
                  <>
                    <p className="memo-copy">
                      {isLong && !isOpen ? `${firstCodePoints(memo.text, MEMO_PREVIEW_CODE_POINTS)}…` : memo.text}
                    </p>
                    {isLong && (
                      <button type="button" className="memo-more" onClick={() => expand(memo.id, !isOpen)}>
                        {isOpen ? '접기' : '더보기'}
                      </button>
                    )}
                    <div className="memo-card-actions">
                      <button type="button" onClick={() => startEdit(memo)}>
                        수정
                      </button>
                      <button type="button" onClick={() => onOpenSticky(memo)}>
                        포스트잇
                      </button>
                      <button type="button" className="memo-delete" aria-label="메모 삭제" onClick={() => remove(memo)}>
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
        <p className="panel-empty">{notes.length > 0 ? '검색된 메모가 없어요.' : '저장한 메모가 아직 없어요.'}</p>
      )}

      {undo.pending && <UndoToast message="메모를 삭제했어요." onUndo={restore} />}
    </section>
  );
}
