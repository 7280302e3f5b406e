import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { computeBackoffDelay } from './backoffPoller';
import {
  AVATAR_CATALOG_JOB,
  COMMUNITY_JOB,
  REPLY_JOB,
  SNAPSHOT_JOB,
  startPollerJob,
  usePollerJob,
  type PollerJobDefinition,
} from './pollerJobs';
import { FakeScheduler, flushPromises } from '../util/testing/fakeScheduler';

const MINUTE = 60_000;

function hostOptions(clock: FakeScheduler) {
  return {
    scheduler: clock,
    now: clock.now,
    wake: { window: new EventTarget() as unknown as Window, document, bridge: null },
  };
}

describe('poller jobs', () => {
  it.each<[PollerJobDefinition, number[]]>([
    [AVATAR_CATALOG_JOB, [5, 10, 20, 30, 30]],
    [COMMUNITY_JOB, [2, 4, 8, 10, 10]],
    [SNAPSHOT_JOB, [1, 2, 4, 5, 5]],
    [REPLY_JOB, [2, 4, 8, 10, 10]],
  ])('%o backs off by these minutes after 1 to 5 failures', (job, minutes) => {
    expect([1, 2, 3, 4, 5].map((n) => computeBackoffDelay(n, { ...job, task: async () => undefined }) / MINUTE)).toEqual(minutes);
  });

  it('runs at once, wakes on focus only when overdue, and stops with its hooks', async () => {
    const clock = new FakeScheduler(1_000_000);
    const win = new EventTarget();
    const task = vi.fn(async () => undefined);
    const job = startPollerJob(SNAPSHOT_JOB, task, {
      scheduler: clock,
      now: clock.now,
      wake: { window: win as unknown as Window, document, bridge: null },
    });
    clock.advance(0);
    await flushPromises();
    expect(task).toHaveBeenCalledTimes(1);
    win.dispatchEvent(new Event('focus'));
    expect(task).toHaveBeenCalledTimes(1);
    clock.time += 2 * MINUTE;
    win.dispatchEvent(new Event('focus'));
    expect(task).toHaveBeenCalledTimes(2);
    await flushPromises();
    job.stop();
    clock.time += 10 * MINUTE;
    win.dispatchEvent(new Event('focus'));
    clock.advance(10 * MINUTE);
    expect(task).toHaveBeenCalledTimes(2);
    expect(clock.pendingCount).toBe(0);
  });
});

describe('usePollerJob', () => {
  it('checks the mailbox at once for a new code and stops without one', async () => {
    const clock = new FakeScheduler(0);
    const options = hostOptions(clock);
    const checked: string[] = [];
    const { rerender, unmount, result } = renderHook(
      ({ code }: { code: string }) =>
        usePollerJob(REPLY_JOB, /^\d{6}$/.test(code) ? async () => void checked.push(code) : null, code, options),
      { initialProps: { code: '111111' } },
    );
    clock.advance(0);
    await flushPromises();
    expect(checked).toEqual(['111111']);
    expect(result.current.current?.isRunning).toBe(true);

    rerender({ code: '222222' });
    clock.advance(0);
    await flushPromises();
    expect(checked).toEqual(['111111', '222222']);

    rerender({ code: '' });
    expect(result.current.current).toBeNull();
    clock.advance(60 * MINUTE);
    await flushPromises();
    expect(checked).toEqual(['111111', '222222']);
    expect(clock.pendingCount).toBe(0);
    unmount();
  });

  it('reads the newest task without restarting the poller', async () => {
    const clock = new FakeScheduler(0);
    const options = hostOptions(clock);
    const calls: string[] = [];
    const { rerender, result, unmount } = renderHook(
      ({ label }: { label: string }) => usePollerJob(COMMUNITY_JOB, async () => void calls.push(label), null, options),
      { initialProps: { label: 'first' } },
    );
    const poller = result.current.current;
    rerender({ label: 'second' });
    expect(result.current.current).toBe(poller);
    clock.advance(0);
    await flushPromises();
    expect(calls).toEqual(['second']);
    unmount();
    expect(poller?.isRunning).toBe(false);
  });
});
