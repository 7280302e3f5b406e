import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { MEMOS_STORAGE_KEY } from '../storage/storageKeys';
import type { Memo } from './memoStore';
import { openSticky } from './openSticky';
import { StickyNoteView } from './StickyNoteView';

const T = 1_715_000_000_000;

function memo(id: string, extra: Partial<Memo> = {}): Memo {
  return { id, text: `memo ${id}`, color: 'yellow', pinned: true, createdAt: T, updatedAt: T, ...extra };
}

function store(memos: Memo[]) {
  localStorage.setItem(MEMOS_STORAGE_KEY, JSON.stringify(memos));
}

function stored(): Memo[] {
  return JSON.parse(localStorage.getItem(MEMOS_STORAGE_KEY) ?? '[]') as Memo[];
}

/** Another window changed the list: write it and raise the event this window would get. */
function changeElsewhere(memos: Memo[]) {
  act(() => {
    store(memos);
    window.dispatchEvent(new StorageEvent('storage', { key: MEMOS_STORAGE_KEY }));
  });
}

const flush = () => act(async () => undefined);
const status = () => screen.getByRole('status').textContent;
const pin = () => screen.getByRole('button', { name: /항상 위/ });

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('StickyNoteView', () => {
  it('shows the note with its drag handle, colour and controls, and asks the shell to show the window', async () => {
    store([memo('other'), memo('note-1', { color: 'mint' })]);
    const shell = fakeShell();
    const { container } = render(<StickyNoteView noteId="note-1" bridge={shell.bridge} />);
    await flush();
    expect(shell.commands()).toEqual(['show_current_window_when_ready']);
    const root = container.firstElementChild as HTMLElement;
    expect(root.className).toBe('sticky-note');
    expect(root.dataset.color).toBe('mint');
    expect(container.querySelector('header')?.getAttribute('data-plumoki-drag-region')).toBe('true');
    expect(screen.getByText('MEMO').getAttribute('data-plumoki-drag-region')).toBe('true');
    expect((screen.getByRole('textbox') as HTMLTextAreaElement).value).toBe('memo note-1');
    expect(pin().getAttribute('title')).toBe('항상 위 끄기');
    expect(screen.getByRole('button', { name: 'mint 색상' }).getAttribute('data-active')).toBe('true');
    expect(status()).toBe('저장됨');
  });

  it('saves every keystroke and reads 저장됨 450 ms after the last one', () => {
    vi.useFakeTimers();
    store([memo('n')]);
    render(<StickyNoteView noteId="n" bridge={null} now={() => T + 5} />);
    const text = screen.getByRole('textbox');
    fireEvent.change(text, { target: { value: 'a' } });
    expect(status()).toBe('저장 중…');
    act(() => vi.advanceTimersByTime(300));
    fireEvent.change(text, { target: { value: 'ab ' } });
    act(() => vi.advanceTimersByTime(300));
    expect(status()).toBe('저장 중…');
    expect(stored()[0]).toMatchObject({ text: 'ab ', updatedAt: T + 5 });
    act(() => vi.advanceTimersByTime(150));
    expect(status()).toBe('저장됨');
  });

  it('saves a colour from the swatches', () => {
    store([memo('n')]);
    const { container } = render(<StickyNoteView noteId="n" bridge={null} />);
    fireEvent.click(screen.getByRole('button', { name: 'lavender 색상' }));
    expect(stored()[0].color).toBe('lavender');
    expect((container.firstElementChild as HTMLElement).dataset.color).toBe('lavender');
    expect(status()).toBe('저장 중…');
  });

  it('keeps an imported text longer than 1,000 code units whole on its first change', () => {
    const long = 'y'.repeat(1500);
    store([memo('n', { text: long })]);
    render(<StickyNoteView noteId="n" bridge={null} />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: long.slice(0, -1) } });
    expect(stored()[0].text).toBe(long.slice(0, -1));
  });

  it('follows other windows: edits, deletion and the undo of that deletion', () => {
    store([memo('n')]);
    const { container } = render(<StickyNoteView noteId="n" bridge={null} />);
    changeElsewhere([memo('n', { text: 'edited in the panel' })]);
    expect((screen.getByRole('textbox') as HTMLTextAreaElement).value).toBe('edited in the panel');
    changeElsewhere([]);
    expect(container.firstElementChild?.className).toBe('sticky-note missing');
    expect(screen.getByText('메모를 찾지 못했어요.')).toBeTruthy();
    changeElsewhere([memo('n', { text: 'restored' })]);
    expect((screen.getByRole('textbox') as HTMLTextAreaElement).value).toBe('restored');
  });

  it('shows the missing state for an unknown id and closes through the shell', async () => {
    const shell = fakeShell();
    render(<StickyNoteView noteId="gone" bridge={shell.bridge} />);
    fireEvent.click(screen.getByRole('button', { name: '닫기' }));
    await flush();
    expect(shell.commands()).toEqual(['show_current_window_when_ready', 'close_current_window']);
  });

  it('closes through the shell from the header', async () => {
    store([memo('n')]);
    const shell = fakeShell({ close_current_window: new Error('포스트잇을 닫지 못했어요.') });
    render(<StickyNoteView noteId="n" bridge={shell.bridge} />);
    fireEvent.click(screen.getByRole('button', { name: '포스트잇 닫기' }));
    await flush();
    expect(shell.calls.at(-1)).toEqual({ command: 'close_current_window', args: undefined });
  });

  it('starts the shell resize drag from the grip', () => {
    store([memo('n')]);
    const shell = fakeShell();
    render(<StickyNoteView noteId="n" bridge={shell.bridge} />);
    fireEvent.pointerDown(screen.getByRole('button', { name: '포스트잇 크기 조절' }), { button: 0 });
    expect(shell.calls.at(-1)).toEqual({ command: 'window.start_resize_dragging', args: undefined });
  });

  describe('pin toggle', () => {
    it.each([
      ['the command succeeds', undefined, false],
      ['only the layout save fails', new Error('창 배치를 저장하지 못했어요.'), false],
      ['the window flag cannot be changed', new Error('창의 항상 위 설정을 바꾸지 못했어요.'), true],
      ['the bridge refuses the call', new Error('command refused'), true],
    ])('when %s the note shows the window flag', async (_case, failure, pinnedAfter) => {
      store([memo('n', { pinned: true })]);
      const shell = fakeShell(failure ? { set_current_window_always_on_top: failure } : {});
      render(<StickyNoteView noteId="n" bridge={shell.bridge} />);
      fireEvent.click(pin());
      await flush();
      expect(shell.calls.at(-1)).toEqual({ command: 'set_current_window_always_on_top', args: { enabled: false } });
      expect(stored()[0].pinned).toBe(pinnedAfter);
      expect(pin().getAttribute('data-active')).toBe(String(pinnedAfter));
      expect(pin().getAttribute('title')).toBe(pinnedAfter ? '항상 위 끄기' : '항상 위 켜기');
      expect(status()).toBe('저장됨');
    });
  });
});

describe('openSticky', () => {
  it('asks the shell for the note window with the memo pin flag', async () => {
    const shell = fakeShell();
    const showBubbleMessage = vi.fn();
    await openSticky(memo('abc-1', { pinned: false }), { bridge: shell.bridge, showBubbleMessage });
    expect(shell.calls).toEqual([{ command: 'open_sticky_note', args: { noteId: 'abc-1', alwaysOnTop: false } }]);
    expect(showBubbleMessage).not.toHaveBeenCalled();
  });

  it('tells the user through the bubble when the shell refuses', async () => {
    const shell = fakeShell({ open_sticky_note: new Error('메모 번호가 올바르지 않아요.') });
    const showBubbleMessage = vi.fn();
    await openSticky(memo('Bad_Id'), { bridge: shell.bridge, showBubbleMessage, now: () => T });
    expect(showBubbleMessage).toHaveBeenCalledWith({
      id: `sticky-error-${T}`,
      text: '포스트잇을 열지 못했어. 잠시 뒤 다시 눌러 줘!',
      tone: 'yellow',
    });
  });

  it('opens a pop-up without the shell', async () => {
    const openWindow = vi.fn();
    await openSticky(memo('a b'), { bridge: null, showBubbleMessage: vi.fn(), openWindow });
    expect(openWindow).toHaveBeenCalledWith('/?view=sticky&noteId=a%20b', 'sticky-a b', 'popup,width=300,height=280');
  });
});
