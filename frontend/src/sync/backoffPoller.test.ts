import { describe, expect, it, vi } from 'vitest';
import { BackoffPoller, computeBackoffDelay, type BackoffPollerOptions } from './backoffPoller';
import { FakeScheduler, deferred, flushPromises, type Deferred } from '../util/testing/fakeScheduler';

const MINUTE = 60_000;

function options(overrides: Partial<BackoffPollerOptions> = {}): BackoffPollerOptions {
  return { baseIntervalMs: MINUTE, maxIntervalMs: 5 * MINUTE, task: async () => undefined, ...overrides };
}

/** A poller whose every run waits for the test to settle it. */
function controlledPoller(overrides: Partial<BackoffPollerOptions> = {}) {
  const clock = new FakeScheduler(1_000_000);
  const runs: Deferred<void>[] = [];
  const poller = new BackoffPoller(
    options({
      scheduler: clock,
      now: clock.now,
      task: () => {
        const run = deferred();
        runs.push(run);
        return run.promise;
      },
      ...overrides,
    }),
  );
  return { clock, runs, poller };
}

describe('computeBackoffDelay', () => {
  it('gives 60, 60, 120, 240, 300, 300 s for zero to five failures', () => {
    expect([0, 1, 2, 3, 4, 5].map((n) => computeBackoffDelay(n, options()) / 1000)).toEqual([60, 60, 120, 240, 300, 300]);
  });

  it.each([
    [0, 60],
    [1, 60],
    [2, 120],
    [3, 240],
    [4, 300],
    [5, 300],
    [6, 300],
    [1_000, 300],
    [-3, 60],
    [Number.NaN, 60],
    [Number.POSITIVE_INFINITY, 60],
    [2.9, 120],
  ])('base 60 s, max 300 s, %s failures -> %s s', (failures, seconds) => {
    expect(computeBackoffDelay(failures, options())).toBe(seconds * 1000);
  });

  it('uses the base when the maximum is below it', () => {
    for (const failures of [0, 1, 2, 5, 40]) {
      expect(computeBackoffDelay(failures, options({ maxIntervalMs: 10_000 }))).toBe(MINUTE);
    }
  });

  it('floors fractional intervals', () => {
    expect(computeBackoffDelay(2, options({ baseIntervalMs: 1000.9, maxIntervalMs: 5000.7 }))).toBe(2000);
    expect(computeBackoffDelay(9, options({ baseIntervalMs: 1000.9, maxIntervalMs: 5000.7 }))).toBe(5000);
  });

  it.each([
    ['not a number', () => Number.NaN, 120_000],
    ['below the base', () => 5, 60_000],
    ['above the maximum', () => 10 * MINUTE, 300_000],
    ['fractional', () => 90_000.8, 90_000],
  ])('clamps a jitter result that is %s', (_label, jitter, expected) => {
    expect(computeBackoffDelay(2, options({ jitter }))).toBe(expected);
  });

  it('passes the delay and the failure count to the jitter', () => {
    const jitter = vi.fn((delay: number) => delay);
    computeBackoffDelay(3, options({ jitter }));
    expect(jitter).toHaveBeenCalledWith(240_000, 3);
  });
});

describe('BackoffPoller', () => {
  it.each([
    ['baseIntervalMs', 0],
    ['baseIntervalMs', -5],
    ['maxIntervalMs', Number.NaN],
    ['maxIntervalMs', Number.POSITIVE_INFINITY],
  ] as const)('refuses %s = %s', (key, value) => {
    expect(() => new BackoffPoller(options({ [key]: value }))).toThrow(`${key} must be a positive number`);
  });

  // The delay counts the failures so far: 60 s at none and at one, then doubling up to the maximum.
  it('schedules 60, 120, 240, 300, 300, 300 s after one to six failures and 60 s after the next success', async () => {
    const errors: number[] = [];
    const delays: (number | null)[] = [];
    const successes = vi.fn();
    const {
      clock,
      runs,
      poller: failing,
    } = controlledPoller({
      onError: (_error, count) => errors.push(count),
      onSuccess: successes,
    });
    failing.start();
    expect(failing.scheduledDelayMs).toBe(0);
    for (let attempt = 0; attempt < 7; attempt += 1) {
      const waitMs = failing.scheduledDelayMs ?? Number.NaN;
      clock.advance(waitMs - 1);
      expect(failing.isTaskRunning).toBe(false);
      clock.advance(1);
      expect(failing.isTaskRunning).toBe(true);
      if (attempt < 6) runs[attempt].reject(new Error('offline'));
      else runs[attempt].resolve();
      await flushPromises();
      delays.push(failing.scheduledDelayMs);
    }
    expect(delays).toEqual([60, 120, 240, 300, 300, 300, 60].map((s) => s * 1000));
    expect(errors).toEqual([1, 2, 3, 4, 5, 6]);
    expect(successes).toHaveBeenCalledTimes(1);
    expect(failing.failureCount).toBe(0);
  });

  it('counts a task that throws synchronously as a failure', async () => {
    const clock = new FakeScheduler();
    const poller = new BackoffPoller(
      options({
        scheduler: clock,
        now: clock.now,
        task: () => {
          throw new Error('boom');
        },
      }),
    );
    poller.start();
    clock.advance(0);
    await flushPromises();
    expect(poller.failureCount).toBe(1);
    expect(poller.scheduledDelayMs).toBe(MINUTE);
  });

  it('does nothing on start while running, and waits the current back-off when not immediate', async () => {
    const { clock, runs, poller } = controlledPoller();
    poller.start();
    clock.advance(0);
    runs[0].reject(new Error('x'));
    await flushPromises();
    clock.advance(MINUTE);
    runs[1].reject(new Error('x'));
    await flushPromises();
    expect(poller.failureCount).toBe(2);

    poller.start();
    expect(poller.scheduledDelayMs).toBe(2 * MINUTE);
    expect(clock.pendingCount).toBe(1);

    poller.stop();
    poller.start({ immediate: false });
    // The failure count survives stop and start.
    expect(poller.scheduledDelayMs).toBe(2 * MINUTE);
    clock.advance(2 * MINUTE - 1);
    expect(runs).toHaveLength(2);
    clock.advance(1);
    expect(runs).toHaveLength(3);
  });

  it('restart resets the failure count and runs at once', async () => {
    const { clock, runs, poller } = controlledPoller();
    poller.start();
    clock.advance(0);
    runs[0].reject(new Error('x'));
    await flushPromises();
    clock.advance(MINUTE);
    runs[1].reject(new Error('x'));
    await flushPromises();
    poller.restart();
    expect(poller.failureCount).toBe(0);
    expect(poller.scheduledDelayMs).toBe(0);
    clock.advance(0);
    expect(runs).toHaveLength(3);
  });

  describe('wakeIfDue', () => {
    it('before the due time returns false and leaves the timer alone', async () => {
      const { clock, runs, poller } = controlledPoller();
      poller.start();
      clock.advance(0);
      runs[0].resolve();
      await flushPromises();
      const due = poller.dueAt;
      clock.time += MINUTE - 1;
      expect(poller.wakeIfDue()).toBe(false);
      expect(runs).toHaveLength(1);
      expect(poller.dueAt).toBe(due);
      expect(clock.pendingCount).toBe(1);
    });

    it('at or after the due time cancels the timer and runs once', async () => {
      const { clock, runs, poller } = controlledPoller();
      poller.start();
      clock.advance(0);
      runs[0].resolve();
      await flushPromises();
      // The page slept: the clock moved on but the timer did not fire.
      clock.time += 10 * MINUTE;
      expect(poller.wakeIfDue()).toBe(true);
      expect(runs).toHaveLength(2);
      expect(clock.pendingCount).toBe(0);
      expect(poller.dueAt).toBeNull();
      // A second wake during the run is refused.
      expect(poller.wakeIfDue(clock.time + 99 * MINUTE)).toBe(false);
      runs[1].resolve();
      await flushPromises();
      expect(clock.pendingCount).toBe(1);
      expect(poller.dueAt).toBe(clock.time + MINUTE);
    });

    it('while a run is in flight or after stop returns false', async () => {
      const { clock, runs, poller } = controlledPoller();
      expect(poller.wakeIfDue()).toBe(false);
      poller.start();
      clock.advance(0);
      expect(poller.isTaskRunning).toBe(true);
      expect(poller.wakeIfDue(clock.time + 99 * MINUTE)).toBe(false);
      runs[0].resolve();
      await flushPromises();
      poller.stop();
      expect(poller.wakeIfDue(clock.time + 99 * MINUTE)).toBe(false);
      expect(runs).toHaveLength(1);
      expect(clock.pendingCount).toBe(0);
    });
  });

  it('stop during a run makes its outcome change nothing and leaves no timer', async () => {
    const onError = vi.fn();
    const stale = controlledPoller({ onError });
    stale.poller.start();
    stale.clock.advance(0);
    stale.poller.stop();
    stale.runs[0].reject(new Error('late'));
    await flushPromises();
    expect(stale.poller.failureCount).toBe(0);
    expect(onError).not.toHaveBeenCalled();
    expect(stale.poller.isTaskRunning).toBe(false);
    expect(stale.poller.scheduledDelayMs).toBeNull();
    expect(stale.clock.pendingCount).toBe(0);
  });

  it('never overlaps runs when restarted during a run', async () => {
    const { clock, runs, poller } = controlledPoller();
    poller.start();
    clock.advance(0);
    poller.restart();
    clock.advance(0);
    // The new generation's first run found the old one still in flight and only rescheduled.
    expect(runs).toHaveLength(1);
    expect(poller.scheduledDelayMs).toBe(MINUTE);
    runs[0].resolve();
    await flushPromises();
    expect(clock.pendingCount).toBe(1);
    clock.advance(MINUTE);
    expect(runs).toHaveLength(2);
  });

  it('requestImmediate runs an idle poller at once and schedules the next run from its end', async () => {
    const { clock, runs, poller } = controlledPoller();
    expect(poller.requestImmediate()).toBe(false);
    poller.start();
    clock.advance(0);
    expect(poller.requestImmediate()).toBe(false);
    runs[0].resolve();
    await flushPromises();
    clock.advance(10_000);
    expect(poller.requestImmediate()).toBe(true);
    expect(runs).toHaveLength(2);
    clock.advance(5_000);
    runs[1].resolve();
    await flushPromises();
    expect(poller.dueAt).toBe(clock.time + MINUTE);
    expect(clock.pendingCount).toBe(1);
  });
});
