import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import { MemoPanel } from './MemoPanel';
import { loadMemos, saveMemos, updateMemo, type Memo } from './memoStore';
import { SharedStorage } from '../storage/testing/sharedStorage';

const T = 1_715_000_000_000;

function memo(id: string, text = `memo ${id}`, extra: Partial<Memo> = {}): Memo {
  return { id, text, color: 'yellow', pinned: true, createdAt: T, updatedAt: T, ...extra };
}

function manyMemos(count: number): Memo[] {
  return Array.from({ length: count }, (_, index) => memo(`m${index}`));
}

/** The panel the way the main view holds it: the list is state and every change replaces it. */
function renderPanel(initial: Memo[], onOpenSticky = vi.fn()) {
  const changes: Memo[][] = [];
  let current = initial;
  let setNotes: (notes: Memo[]) => void = () => undefined;
  function Host() {
    const [notes, set] = useState(initial);
    setNotes = (next) => {
      current = next;
      set(next);
    };
    return (
      <MemoPanel
        notes={notes}
        onChange={(next) => {
          changes.push(next);
          setNotes(next);
        }}
        onOpenSticky={onOpenSticky}
        onClose={() => undefined}
        now={() => T + 1000}
      />
    );
  }
  render(<Host />);
  return {
    changes,
    notes: () => current,
    replaceFromElsewhere: (next: Memo[]) => act(() => setNotes(next)),
  };
}

const cards = () => screen.queryAllByRole('listitem');
const cardTexts = () => cards().map((card) => card.querySelector('.memo-copy')?.textContent);

afterEach(() => {
  vi.useRealTimers();
});

describe('MemoPanel', () => {
  it('counts memos with two digits and warns near and at the recommended limit', () => {
    const near = renderPanel(manyMemos(36));
    expect(screen.getByText('36', { selector: '.panel-count' })).toBeTruthy();
    const warning = screen.getByText('메모를 4개 더 저장하면 권장 한도에 도달해요.');
    expect(warning.getAttribute('data-level')).toBe('near');
    fireEvent.change(screen.getByPlaceholderText('기억해 둘 내용을 적어 줘…'), { target: { value: 'more' } });
    fireEvent.click(screen.getByText('메모 저장'));
    expect(near.notes()).toHaveLength(37);

    near.replaceFromElsewhere(manyMemos(40));
    expect(screen.getByText(/권장 한도/).textContent).toBe(
      '메모 권장 한도 40개에 도달했어요. 기존 메모를 백업하거나 정리해 주세요.',
    );
    expect(screen.getByText(/권장 한도/).getAttribute('data-level')).toBe('full');
    fireEvent.change(screen.getByPlaceholderText('기억해 둘 내용을 적어 줘…'), { target: { value: 'one more' } });
    expect((screen.getByText('메모 저장') as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows no warning and a padded count for a short list', () => {
    renderPanel(manyMemos(3));
    expect(screen.getByText('03', { selector: '.panel-count' })).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('adds a trimmed memo first, cut to 1,000 code units, and keeps the chosen colour', () => {
    const panel = renderPanel([memo('old')]);
    const compose = screen.getByPlaceholderText('기억해 둘 내용을 적어 줘…');
    const save = screen.getByRole('button', { name: '메모 저장' }) as HTMLButtonElement;
    fireEvent.change(compose, { target: { value: '    ' } });
    expect(save.disabled).toBe(true);

    fireEvent.change(screen.getAllByLabelText('색상')[0], { target: { value: 'mint' } });
    fireEvent.change(compose, { target: { value: `  ${'가'.repeat(1500)}  ` } });
    fireEvent.click(save);
    const [added, ...rest] = panel.notes();
    expect(added).toMatchObject({
      text: '가'.repeat(1000),
      color: 'mint',
      pinned: true,
      createdAt: T + 1000,
      updatedAt: T + 1000,
    });
    expect(added.id).toMatch(/^[a-z0-9-]{1,64}$/);
    expect(rest).toEqual([memo('old')]);
    expect((compose as HTMLTextAreaElement).value).toBe('');
    expect((screen.getAllByLabelText('색상')[0] as HTMLSelectElement).value).toBe('mint');
  });

  it('searches case-insensitively with the search text trimmed', () => {
    renderPanel([memo('a', 'Buy ABC bread'), memo('b', 'abc lower'), memo('c', 'nothing')]);
    const search = screen.getByPlaceholderText('메모 검색');
    fireEvent.change(search, { target: { value: '  ABC  ' } });
    expect(cardTexts()).toEqual(['Buy ABC bread', 'abc lower']);
    expect(screen.getByText('2', { selector: '.memo-search-count' })).toBeTruthy();
    fireEvent.change(search, { target: { value: '   ' } });
    expect(cards()).toHaveLength(3);
    fireEvent.change(search, { target: { value: 'zzz' } });
    expect(screen.getByText('검색된 메모가 없어요.')).toBeTruthy();
  });

  it('says so when there are no memos at all', () => {
    renderPanel([]);
    expect(screen.getByText('저장한 메모가 아직 없어요.')).toBeTruthy();
  });

  it('shortens texts over 120 code points and expands them on request', () => {
    const emoji = '😀'.repeat(125);
    renderPanel([memo('long', emoji), memo('short', '😀'.repeat(120))]);
    expect(cardTexts()).toEqual([`${'😀'.repeat(120)}…`, '😀'.repeat(120)]);
    expect(screen.getAllByRole('button', { name: '더보기' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: '더보기' }));
    expect(cardTexts()[0]).toBe(emoji);
    fireEvent.click(screen.getByRole('button', { name: '접기' }));
    expect(cardTexts()[0]).toBe(`${'😀'.repeat(120)}…`);
  });

  it('edits a memo in place and keeps an imported over-long text whole', () => {
    const long = 'x'.repeat(1500);
    const panel = renderPanel([memo('a'), memo('long', long), memo('c')]);
    fireEvent.click(within(cards()[1]).getByRole('button', { name: '수정' }));
    const editor = screen.getByLabelText('메모 내용 수정') as HTMLTextAreaElement;
    expect(document.activeElement).toBe(editor);
    expect(within(cards()[1]).queryByRole('button', { name: '포스트잇' })).toBeNull();
    fireEvent.change(editor, { target: { value: `${long}!` } });
    fireEvent.change(within(cards()[1]).getByLabelText('색상'), { target: { value: 'pink' } });
    expect(cards()[1].getAttribute('data-color')).toBe('pink');
    fireEvent.click(screen.getByRole('button', { name: '저장' }));
    expect(panel.notes().map((m) => m.id)).toEqual(['a', 'long', 'c']);
    expect(panel.notes()[1]).toMatchObject({ text: long, color: 'pink', updatedAt: T + 1000, createdAt: T });
  });

  it('does not save a blank edit and cancels without a change', () => {
    const panel = renderPanel([memo('a')]);
    fireEvent.click(screen.getByRole('button', { name: '수정' }));
    fireEvent.change(screen.getByLabelText('메모 내용 수정'), { target: { value: '  ' } });
    expect((screen.getByRole('button', { name: '저장' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '취소' }));
    expect(panel.changes).toEqual([]);
    expect(cardTexts()).toEqual(['memo a']);
  });

  it('hands a memo to the sticky-note opener', () => {
    const open = vi.fn();
    renderPanel([memo('a'), memo('b')], open);
    fireEvent.click(within(cards()[1]).getByRole('button', { name: '포스트잇' }));
    expect(open).toHaveBeenCalledWith(memo('b'));
  });

  describe('deleting and undo', () => {
    it('restores only the last of two deletions, at its old index', () => {
      vi.useFakeTimers();
      const panel = renderPanel([memo('x'), memo('a'), memo('y'), memo('b'), memo('z')]);
      fireEvent.click(within(cards()[1]).getByRole('button', { name: '메모 삭제' }));
      act(() => vi.advanceTimersByTime(3000));
      fireEvent.click(within(cards()[2]).getByRole('button', { name: '메모 삭제' }));
      expect(panel.notes().map((m) => m.id)).toEqual(['x', 'y', 'z']);
      expect(screen.getByRole('status').textContent).toContain('메모를 삭제했어요.');

      // Four seconds after the second deletion the first one's timer would long have run out.
      act(() => vi.advanceTimersByTime(4000));
      fireEvent.click(screen.getByRole('button', { name: '되돌리기' }));
      expect(panel.notes().map((m) => m.id)).toEqual(['x', 'y', 'b', 'z']);
      expect(screen.queryByRole('status')).toBeNull();
    });

    it('puts the memo at the end when the list has become shorter', () => {
      const panel = renderPanel([memo('a'), memo('b'), memo('c'), memo('d')]);
      fireEvent.click(within(cards()[3]).getByRole('button', { name: '메모 삭제' }));
      panel.replaceFromElsewhere([memo('a')]);
      fireEvent.click(screen.getByRole('button', { name: '되돌리기' }));
      expect(panel.notes().map((m) => m.id)).toEqual(['a', 'd']);
    });

    it('does nothing while a memo with that id is back, and clears the offer after 5 seconds', () => {
      vi.useFakeTimers();
      const panel = renderPanel([memo('a'), memo('b')]);
      fireEvent.click(within(cards()[0]).getByRole('button', { name: '메모 삭제' }));
      panel.replaceFromElsewhere([memo('a', 'imported again'), memo('b')]);
      fireEvent.click(screen.getByRole('button', { name: '되돌리기' }));
      expect(panel.notes().map((m) => m.text)).toEqual(['imported again', 'memo b']);
      expect(screen.getByRole('status')).toBeTruthy();
      act(() => vi.advanceTimersByTime(5000));
      expect(screen.queryByRole('status')).toBeNull();
    });
  });
});

describe('MemoPanel saving an older copy of the stored list', () => {
  // The main view's panel can act on a list one storage event behind: the window has read the
  // newer list already, but the panel's props have not caught up.
  function behindOneEvent() {
    const shared = new SharedStorage();
    shared.values.set(MEMOS_STORAGE_KEY, JSON.stringify([memo('a'), memo('b'), memo('c')]));
    const main = shared.window();
    const other = shared.window();
    const panelList = loadMemos(T, main);
    updateMemo('a', { text: 'typed in the sticky note' }, T + 10, other);
    saveMemos([memo('z', 'added elsewhere', { updatedAt: T + 20 }), ...loadMemos(T, other)], other);
    loadMemos(T + 30, main); // the storage event's read
    render(
      <MemoPanel
        notes={panelList}
        onChange={(next) => void saveMemos(next, main)}
        onOpenSticky={() => undefined}
        onClose={() => undefined}
        now={() => T + 1000}
      />,
    );
    return () => (shared.json(MEMOS_STORAGE_KEY) as Memo[]).map((m) => [m.id, m.text]);
  }
  const deleteCard = (index: number) => fireEvent.click(screen.getAllByRole('button', { name: '메모 삭제' })[index]);

  it.each([
    [
      'deleting another memo',
      () => deleteCard(1),
      [
        ['z', 'added elsewhere'],
        ['a', 'typed in the sticky note'],
        ['c', 'memo c'],
      ],
    ],
    [
      // The user deleted the text they saw; the newer one typed meanwhile is kept.
      'deleting the memo edited meanwhile',
      () => deleteCard(0),
      [
        ['z', 'added elsewhere'],
        ['a', 'typed in the sticky note'],
        ['b', 'memo b'],
        ['c', 'memo c'],
      ],
    ],
    [
      'adding a memo',
      () => {
        fireEvent.change(screen.getByPlaceholderText('기억해 둘 내용을 적어 줘…'), { target: { value: 'new' } });
        fireEvent.click(screen.getByText('메모 저장'));
      },
      [
        ['z', 'added elsewhere'],
        [expect.any(String), 'new'],
        ['a', 'typed in the sticky note'],
        ['b', 'memo b'],
        ['c', 'memo c'],
      ],
    ],
  ])('keeps what the other windows wrote when %s', (_what, act, expected) => {
    const stored = behindOneEvent();
    act();
    expect(stored()).toEqual(expected);
  });
});
