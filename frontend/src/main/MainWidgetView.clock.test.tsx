import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Alert } from '../alerts/alertModel';
import { fakeShell } from '../shell/testing/fakeShell';
import { ALERT_HISTORY_STORAGE_KEY, TODOS_STORAGE_KEY } from '../storage/storageKeys';
import { parseLocalDateTime } from '../todos/localTime';
import { todoFixture } from '../todos/testing/todoFixture';
import { restorePageVisibility, turnPage } from '../util/testing/pageVisibility';
import { MainWidgetView } from './MainWidgetView';

// The widget left alone, panels open or not, while the local clock moves on.

const at = (date: string, time: string, second = 0) => parseLocalDateTime(date, time)! + second * 1000;
const DAY = 24 * 3600_000;

const todo = (id: string, dueAt: number) => todoFixture({ id, dueAt });

const tomorrowMorning = todo('tomorrow', at('2024-05-11', '09:00'));
const overdue = todo('overdue', at('2024-05-09', '09:00'));

/** Mounts the widget at `now` with the stored records, counting the commits of its tree. */
async function widgetAt(now: number, stored: Record<string, unknown>) {
  vi.setSystemTime(now);
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, JSON.stringify(value));
  const commits = { count: 0 };
  render(
    <Profiler id="widget" onRender={() => (commits.count += 1)}>
      <MainWidgetView bridge={fakeShell().bridge} />
    </Profiler>,
  );
  // Let the start-up reads and the first poller runs settle.
  await act(async () => {});
  return commits;
}

const open = (dockEntry: string) =>
  fireEvent.click(within(screen.getByRole('navigation', { name: '플루모키 메뉴' })).getByRole('button', { name: dockEntry }));
const todoTabs = () => screen.getAllByRole('tab').map((tab) => tab.textContent);
const bubbleClock = () =>
  ['.clock-date', '.clock-time'].map((part) => document.querySelector(`.speech-bubble ${part}`)?.textContent).join(' ');
const advance = (ms: number) => act(async () => vi.advanceTimersByTime(ms));

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  restorePageVisibility();
  localStorage.clear();
});

describe('MainWidgetView left alone while the clock moves on', () => {
  it('moves the to-do tabs on at midnight', async () => {
    await widgetAt(at('2024-05-10', '23:58', 45), { [TODOS_STORAGE_KEY]: [tomorrowMorning, overdue] });
    open('할 일');
    expect(todoTabs()).toEqual(['오늘 1', '예정 1', '완료 0']);

    await advance(75_000 + 15_000);
    expect(todoTabs()).toEqual(['오늘 2', '예정 0', '완료 0']);
  });

  it('takes an alert out of the notification centre when it turns seven days old', async () => {
    const now = at('2024-05-10', '15:00');
    const alerts: Alert[] = [
      { id: 'old', kind: 'other', title: '일주일 전 알림', body: '', createdAt: now - DAY * 7 + 30_000, readAt: null },
    ];
    await widgetAt(now, { [ALERT_HISTORY_STORAGE_KEY]: { version: 1, alerts } });
    fireEvent.click(screen.getByRole('button', { name: /^알림 보관함/ }));
    const centre = screen.getByRole('region', { name: '최근 알림 보관함' });
    expect(within(centre).getByRole('button', { name: '알림: 일주일 전 알림, 읽지 않음' })).toBeTruthy();

    await advance(30_001);
    expect(within(centre).queryByRole('list')).toBeNull();
    expect(within(centre).getByText('최근 7일 동안 도착한 알림이 없어요.')).toBeTruthy();
  });

  it('catches up at once when the window comes back from the tray after midnight', async () => {
    // The overdue to-do's reminder holds the bubble, so its clock redraws nothing.
    await widgetAt(at('2024-05-10', '23:59'), { [TODOS_STORAGE_KEY]: [tomorrowMorning, overdue] });
    open('할 일');
    expect(todoTabs()).toEqual(['오늘 1', '예정 1', '완료 0']);
    act(() => turnPage('hidden'));
    await advance(6 * 60_000);

    act(() => turnPage('visible'));
    expect(todoTabs()).toEqual(['오늘 2', '예정 0', '완료 0']);
  });

  it('redraws nothing between minutes while idle, once at the minute, nothing while hidden', async () => {
    const commits = await widgetAt(at('2024-05-10', '10:00', 5), {});
    await advance(50_000);
    const idle = commits.count;
    await advance(4_000);
    expect(bubbleClock()).toBe('05.10(금) 10:00');
    expect(commits.count).toBe(idle);

    await advance(1_000);
    expect(bubbleClock()).toBe('05.10(금) 10:01');
    expect(commits.count).toBe(idle + 1);

    act(() => turnPage('hidden'));
    await advance(3 * 60_000);
    expect(commits.count).toBe(idle + 1);
    act(() => turnPage('visible'));
    expect(bubbleClock()).toBe('05.10(금) 10:04');
  });
});

// Page timers stand still while the computer sleeps; only the wall clock moves on.
describe('MainWidgetView after the computer wakes', () => {
  const wake = async (at: number) => {
    vi.setSystemTime(at);
    await advance(1_000);
  };

  it('shows the new minute and the new day in the bubble and the open to-do panel within a second', async () => {
    await widgetAt(at('2024-05-10', '22:15', 20), { [TODOS_STORAGE_KEY]: [tomorrowMorning] });
    open('할 일');
    expect(todoTabs()).toEqual(['오늘 0', '예정 1', '완료 0']);
    expect(bubbleClock()).toBe('05.10(금) 22:15');

    await wake(at('2024-05-10', '22:17', 5));
    expect(bubbleClock()).toBe('05.10(금) 22:17');
    await wake(at('2024-05-11', '07:15', 30));
    expect(bubbleClock()).toBe('05.11(토) 07:15');
    expect(todoTabs()).toEqual(['오늘 1', '예정 0', '완료 0']);
  });

  it('takes an alert past its seven days out of the open notification centre within a second', async () => {
    const now = at('2024-05-10', '15:00');
    const alerts: Alert[] = [
      { id: 'old', kind: 'other', title: '지난주 알림', body: '', createdAt: now - DAY * 6, readAt: null },
    ];
    await widgetAt(now, { [ALERT_HISTORY_STORAGE_KEY]: { version: 1, alerts } });
    fireEvent.click(screen.getByRole('button', { name: /^알림 보관함/ }));
    const centre = screen.getByRole('region', { name: '최근 알림 보관함' });
    expect(within(centre).getByRole('button', { name: '알림: 지난주 알림, 읽지 않음' })).toBeTruthy();

    await wake(now + DAY + 3_600_000);
    expect(within(centre).getByText('최근 7일 동안 도착한 알림이 없어요.')).toBeTruthy();
  });
});
