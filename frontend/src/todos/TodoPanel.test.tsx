import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { Profiler, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { restorePageVisibility, turnPage } from '../util/testing/pageVisibility';
import { localDateTimeParts, parseLocalDateTime } from './localTime';
import { todoFixture } from './testing/todoFixture';
import { TodoPanel } from './TodoPanel';
import type { Todo } from './todoStore';

const at = (date: string, time: string) => parseLocalDateTime(date, time)!;
const NOW = at('2024-05-10', '10:02');

const todo = (id: string, extra: Partial<Todo> = {}) => todoFixture({ id, dueAt: at('2024-05-10', '10:00'), ...extra });

const done = (id: string, extra: Partial<Todo> = {}) => todo(id, { completed: true, completedAt: NOW - 1000, ...extra });

function renderPanel(initial: Todo[], now = () => NOW) {
  let current = initial;
  let setItems: (items: Todo[]) => void = () => undefined;
  function Host() {
    const [items, set] = useState(initial);
    setItems = (next) => {
      current = next;
      set(next);
    };
    return <TodoPanel items={items} onChange={(next) => setItems(next)} onClose={() => undefined} now={now} />;
  }
  render(<Host />);
  return { items: () => current, replaceFromElsewhere: (next: Todo[]) => act(() => setItems(next)) };
}

const itemFor = (title: string) => screen.getByText(title).closest('li') as HTMLElement;
const tab = (name: RegExp) => screen.getByRole('tab', { name });

afterEach(() => {
  vi.useRealTimers();
});

describe('TodoPanel', () => {
  it('opens with the current minute in the form and adds a trimmed to-do at the end', () => {
    const panel = renderPanel([todo('first')]);
    expect((screen.getByLabelText('할 일 날짜') as HTMLInputElement).value).toBe('2024-05-10');
    expect((screen.getByLabelText('할 일 시간') as HTMLInputElement).value).toBe('10:02');
    const title = screen.getByPlaceholderText('할 일을 입력해 줘…');
    fireEvent.change(title, { target: { value: `  ${'가'.repeat(79)}😀  ` } });
    fireEvent.change(screen.getByLabelText('할 일 날짜'), { target: { value: '2024-05-11' } });
    fireEvent.change(screen.getByLabelText('할 일 시간'), { target: { value: '07:30' } });
    fireEvent.change(screen.getByLabelText('할 일 반복'), { target: { value: 'weekly' } });
    fireEvent.click(screen.getByRole('button', { name: '추가' }));

    const added = panel.items()[1];
    expect(added).toMatchObject({
      title: '가'.repeat(79),
      dueAt: at('2024-05-11', '07:30'),
      completed: false,
      createdAt: NOW,
      updatedAt: NOW,
      completedAt: null,
      repeat: 'weekly',
      notifiedAt: null,
    });
    expect(added.id).toMatch(/^[a-z0-9-]{1,64}$/);
    expect((title as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('할 일 날짜') as HTMLInputElement).value).toBe('2024-05-11');
  });

  it('adds nothing with a blank title or a date that is no date', () => {
    const panel = renderPanel([]);
    const add = screen.getByRole('button', { name: '추가' }) as HTMLButtonElement;
    fireEvent.change(screen.getByPlaceholderText('할 일을 입력해 줘…'), { target: { value: '   ' } });
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('할 일을 입력해 줘…'), { target: { value: '산책' } });
    fireEvent.change(screen.getByLabelText('할 일 날짜'), { target: { value: '' } });
    fireEvent.click(add);
    expect(panel.items()).toEqual([]);
  });

  it('warns at 90 to-dos and blocks adding at 100, completed ones included', () => {
    const panel = renderPanel(Array.from({ length: 90 }, (_, i) => todo(`t${i}`)));
    expect(screen.getByText('할 일을 10개 더 저장하면 권장 한도에 도달해요.').getAttribute('data-level')).toBe('near');
    panel.replaceFromElsewhere(Array.from({ length: 100 }, (_, i) => (i % 2 ? done(`t${i}`) : todo(`t${i}`))));
    expect(screen.getByText(/권장 한도 100개에 도달했어요/).getAttribute('data-level')).toBe('full');
    fireEvent.change(screen.getByPlaceholderText('할 일을 입력해 줘…'), { target: { value: 'one more' } });
    expect((screen.getByText('추가') as HTMLButtonElement).disabled).toBe(true);
  });

  it('sorts to-dos into tabs with counts and says when a tab is empty', () => {
    renderPanel([
      todo('late', { dueAt: at('2024-05-12', '09:00') }),
      todo('tonight', { dueAt: at('2024-05-10', '23:00') }),
      todo('overdue', { dueAt: at('2024-05-09', '09:00') }),
      done('finished'),
    ]);
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['오늘 2', '예정 1', '완료 1']);
    expect(tab(/오늘/).getAttribute('aria-selected')).toBe('true');
    expect(screen.getAllByRole('listitem').map((li) => within(li).getByText(/할 일 /).textContent)).toEqual([
      '할 일 overdue',
      '할 일 tonight',
    ]);
    fireEvent.click(tab(/예정/));
    expect(tab(/예정/).getAttribute('data-active')).toBe('true');
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    fireEvent.click(tab(/완료/));
    expect(within(itemFor('할 일 finished')).getByRole('button', { name: '완료 취소' }).textContent).toBe('✓');
    expect(within(itemFor('할 일 finished')).queryByText('미루기')).toBeNull();
  });

  it('shows the empty text of the selected tab', () => {
    renderPanel([todo('x', { dueAt: at('2024-05-20', '09:00') })]);
    expect(screen.getByText('오늘 할 일이 아직 없어요.')).toBeTruthy();
    fireEvent.click(tab(/완료/));
    expect(screen.getByText('완료한 할 일이 아직 없어요.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '완료 비우기' })).toBeNull();
  });

  it('moves a daily to-do on when checked and reopens a completed one', () => {
    const panel = renderPanel([todo('daily', { repeat: 'daily', notifiedAt: at('2024-05-10', '10:00') }), done('one')]);
    fireEvent.click(within(itemFor('할 일 daily')).getByRole('button', { name: '완료' }));
    expect(panel.items()[0]).toMatchObject({ completed: false, dueAt: at('2024-05-11', '10:00'), notifiedAt: null });
    expect(screen.queryByText('할 일 daily')).toBeNull();
    fireEvent.click(tab(/예정/));
    expect(within(itemFor('할 일 daily')).getByText('↻ 매일')).toBeTruthy();
    fireEvent.click(tab(/완료/));
    fireEvent.click(within(itemFor('할 일 one')).getByRole('button', { name: '완료 취소' }));
    expect(panel.items()[1]).toMatchObject({ completed: false, completedAt: null, notifiedAt: null, updatedAt: NOW });
  });

  it('snoozes from the due time, not from now, and keeps the announcement time', () => {
    const announced = at('2024-05-10', '10:00');
    const panel = renderPanel([todo('a', { notifiedAt: announced })]);
    fireEvent.click(within(itemFor('할 일 a')).getByRole('button', { name: '5분' }));
    expect(panel.items()[0]).toMatchObject({ dueAt: at('2024-05-10', '10:05'), notifiedAt: announced, updatedAt: NOW });
    fireEvent.click(within(itemFor('할 일 a')).getByRole('button', { name: '30분' }));
    expect(localDateTimeParts(panel.items()[0].dueAt).time).toBe('10:35');
  });

  it('edits title, time and repeat; a new time asks for a new reminder', () => {
    const announced = at('2024-05-10', '10:00');
    const panel = renderPanel([todo('a', { notifiedAt: announced }), todo('b', { notifiedAt: announced })]);
    fireEvent.click(within(itemFor('할 일 a')).getByRole('button', { name: '수정' }));
    const title = screen.getByLabelText('할 일 내용 수정') as HTMLInputElement;
    expect(document.activeElement).toBe(title);
    expect((screen.getByLabelText('수정할 시간') as HTMLInputElement).value).toBe('10:00');
    fireEvent.change(title, { target: { value: ' renamed ' } });
    fireEvent.click(screen.getByRole('button', { name: '저장' }));
    expect(panel.items()[0]).toMatchObject({ title: 'renamed', notifiedAt: announced, updatedAt: NOW });

    fireEvent.click(within(itemFor('할 일 b')).getByRole('button', { name: '수정' }));
    fireEvent.change(screen.getByLabelText('수정할 시간'), { target: { value: '11:15' } });
    fireEvent.click(screen.getByRole('button', { name: '저장' }));
    expect(panel.items()[1]).toMatchObject({ dueAt: at('2024-05-10', '11:15'), notifiedAt: null });
  });

  it('keeps an imported title longer than 80 code units when the to-do is edited', () => {
    const long = 'x'.repeat(200);
    const panel = renderPanel([todo('a', { title: long })]);
    fireEvent.click(screen.getByRole('button', { name: '수정' }));
    fireEvent.change(screen.getByLabelText('수정할 반복'), { target: { value: 'daily' } });
    fireEvent.click(screen.getByRole('button', { name: '저장' }));
    expect(panel.items()[0]).toMatchObject({ title: long, repeat: 'daily' });
  });

  it('clears three completed to-dos and puts them back at their old places', () => {
    vi.useFakeTimers();
    const initial = [done('c1'), todo('o1'), done('c2'), todo('o2'), done('c3')];
    const panel = renderPanel(initial);
    fireEvent.click(screen.getByRole('button', { name: '완료 비우기' }));
    expect(panel.items().map((t) => t.id)).toEqual(['o1', 'o2']);
    expect(screen.getByRole('status').textContent).toContain('완료한 할 일 3개를 삭제했어요.');
    fireEvent.click(screen.getByRole('button', { name: '되돌리기' }));
    expect(panel.items()).toEqual(initial);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('undoes one deletion until its 5 seconds are over, without duplicating an id', () => {
    vi.useFakeTimers();
    const panel = renderPanel([todo('a'), todo('b'), todo('c')]);
    fireEvent.click(within(itemFor('할 일 b')).getByRole('button', { name: '할 일 삭제' }));
    expect(screen.getByRole('status').textContent).toContain('할 일을 삭제했어요.');
    panel.replaceFromElsewhere([todo('a')]);
    fireEvent.click(screen.getByRole('button', { name: '되돌리기' }));
    expect(panel.items().map((t) => t.id)).toEqual(['a', 'b']);

    fireEvent.click(within(itemFor('할 일 a')).getByRole('button', { name: '할 일 삭제' }));
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.queryByRole('button', { name: '되돌리기' })).toBeNull();
  });
});

describe('TodoPanel left open across midnight', () => {
  const tomorrowMorning = todo('tomorrow', { dueAt: at('2024-05-11', '09:00') });
  const overdue = todo('overdue', { dueAt: at('2024-05-09', '09:00') });
  const tabTexts = () => screen.getAllByRole('tab').map((t) => t.textContent);

  // The panel on its own clock (the faked one), counting its commits.
  function openAt(date: string, time: string, second = 0) {
    vi.useFakeTimers();
    vi.setSystemTime(at(date, time) + second * 1000);
    const commits = { count: 0 };
    render(
      <Profiler id="todo-panel" onRender={() => (commits.count += 1)}>
        <TodoPanel items={[tomorrowMorning, overdue]} onChange={() => undefined} onClose={() => undefined} />
      </Profiler>,
    );
    return commits;
  }

  afterEach(() => restorePageVisibility());

  it('moves a to-do due tomorrow into today at midnight, and draws nothing before', () => {
    const commits = openAt('2024-05-10', '23:58', 45);
    expect(tabTexts()).toEqual(['오늘 1', '예정 1', '완료 0']);
    const before = commits.count;
    act(() => vi.advanceTimersByTime(74_999));
    expect(commits.count).toBe(before);

    act(() => vi.advanceTimersByTime(1 + 15_000));
    expect(tabTexts()).toEqual(['오늘 2', '예정 0', '완료 0']);
    expect(screen.getAllByRole('listitem').map((li) => within(li).getByText(/할 일 /).textContent)).toEqual([
      '할 일 overdue',
      '할 일 tomorrow',
    ]);
    expect(commits.count).toBe(before + 1);
  });

  it('sleeps while the page is hidden and catches up the moment it shows', () => {
    const commits = openAt('2024-05-10', '23:59');
    act(() => turnPage('hidden'));
    const before = commits.count;
    act(() => vi.advanceTimersByTime(6 * 60_000));
    expect(commits.count).toBe(before);

    act(() => turnPage('visible'));
    expect(tabTexts()).toEqual(['오늘 2', '예정 0', '완료 0']);
  });
});
