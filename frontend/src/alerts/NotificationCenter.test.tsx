import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Alert } from './alertModel';
import { NotificationCenter } from './NotificationCenter';

const NOW = new Date(2026, 4, 20, 15, 4).getTime();
const DAY = 24 * 3600 * 1000;

const alerts: Alert[] = [
  {
    id: 'reply-1',
    kind: 'reply',
    title: '문자 답장이 왔어!',
    body: '답장 내용을 확인해 줘!',
    createdAt: NOW - 60_000,
    readAt: null,
    action: { type: 'open-reply' },
  },
  {
    id: 'room-1',
    kind: 'game_room',
    title: '토르베나 새 게임방!',
    body: '',
    createdAt: new Date(2026, 4, 19, 9, 7).getTime(),
    readAt: NOW,
  },
  { id: 'old', kind: 'other', title: '지난 알림', body: '', createdAt: NOW - 8 * DAY, readAt: null },
];

function centreHandlers() {
  return {
    onAlertClick: vi.fn(),
    onMarkAllRead: vi.fn(),
    onDeleteAlert: vi.fn(),
    onDeleteAll: vi.fn(),
    onClose: vi.fn(),
  };
}

function renderCenter(list: Alert[] = alerts) {
  const handlers = centreHandlers();
  render(<NotificationCenter alerts={list} now={() => NOW} {...handlers} />);
  return handlers;
}

describe('NotificationCenter', () => {
  it('lists the last 7 days newest first with read marks and Korean times', () => {
    const handlers = renderCenter();
    const list = screen.getByRole('list', { name: '최근 7일 알림 목록' });
    const items = within(list).getAllByRole('listitem');
    expect(items).toHaveLength(2);
    expect(items.map((item) => item.getAttribute('data-read'))).toEqual(['false', 'true']);
    const unreadButton = screen.getByRole('button', { name: '문자 답장: 문자 답장이 왔어!, 읽지 않음' });
    expect(unreadButton.textContent).toContain('답장 내용을 확인해 줘!');
    const readButton = screen.getByRole('button', { name: '게임방: 토르베나 새 게임방!' });
    const time = readButton.querySelector('time') as HTMLTimeElement;
    expect(time.dateTime).toBe(new Date(alerts[1].createdAt).toISOString());
    expect(time.textContent).toMatch(/05.*19.*09:07/);
    fireEvent.click(readButton);
    expect(handlers.onAlertClick).toHaveBeenCalledWith(alerts[1]);
    fireEvent.click(screen.getByRole('button', { name: '토르베나 새 게임방! 알림 삭제' }));
    expect(handlers.onDeleteAlert).toHaveBeenCalledWith(alerts[1]);
    expect(screen.getByRole('status', { name: '읽지 않은 알림 1개' }).textContent).toBe('1');
  });

  it('disables "일반 알림 읽음" while only replies and to-dos are unread', () => {
    renderCenter(alerts.slice(0, 2));
    expect(screen.getByRole('button', { name: '확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음' })).toHaveProperty(
      'disabled',
      true,
    );
  });

  it('enables it for an unread general alert', () => {
    const handlers = renderCenter([{ ...alerts[1], readAt: null }]);
    const button = screen.getByRole('button', { name: '확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음' });
    fireEvent.click(button);
    expect(handlers.onMarkAllRead).toHaveBeenCalled();
  });

  it('shows the empty line and disables deleting all without alerts', () => {
    const handlers = renderCenter([alerts[2]]);
    expect(screen.getByRole('status').textContent).toBe('최근 7일 동안 도착한 알림이 없어요.');
    expect(screen.getByRole('button', { name: '전체 삭제' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: '알림 보관함 닫기' }));
    expect(handlers.onClose).toHaveBeenCalled();
  });
});

describe('NotificationCenter left open', () => {
  afterEach(() => vi.useRealTimers());

  const handlers = centreHandlers();

  // The centre on the faked local clock, counting its commits.
  function openWith(list: Alert[]) {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    const commits = { count: 0 };
    const centre = (shown: Alert[]) => (
      <Profiler id="centre" onRender={() => (commits.count += 1)}>
        <NotificationCenter alerts={shown} {...handlers} />
      </Profiler>
    );
    const view = render(centre(list));
    return { commits, rerender: (next: Alert[]) => view.rerender(centre(next)) };
  }

  it('drops an alert the moment it is older than seven days, and redraws nothing before', () => {
    const ageing: Alert = { ...alerts[2], id: 'ageing', title: '곧 지날 알림', createdAt: NOW - 7 * DAY + 30_000 };
    const { commits } = openWith([alerts[0], ageing]);
    expect(screen.getAllByRole('listitem')).toHaveLength(2);
    expect(screen.getByRole('status', { name: '읽지 않은 알림 2개' })).toBeTruthy();
    const before = commits.count;

    act(() => vi.advanceTimersByTime(30_000));
    expect(screen.getAllByRole('listitem')).toHaveLength(2);
    expect(commits.count).toBe(before);

    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: '문자 답장: 문자 답장이 왔어!, 읽지 않음' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /곧 지날 알림/ })).toBeNull();
    expect(screen.getByRole('status', { name: '읽지 않은 알림 1개' })).toBeTruthy();
    // What is left waits for a reply: nothing general to mark read any more.
    expect(screen.getByRole('button', { name: '확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음' })).toHaveProperty(
      'disabled',
      true,
    );
  });

  it('lists an alert that arrives long after the centre opened', () => {
    const { rerender } = openWith([]);
    act(() => vi.advanceTimersByTime(10 * 60_000));
    rerender([{ ...alerts[1], createdAt: Date.now() }]);
    expect(screen.getByRole('button', { name: '게임방: 토르베나 새 게임방!' })).toBeTruthy();
  });
});
