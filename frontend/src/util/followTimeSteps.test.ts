import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTimeStepWatch, LOOK_INTERVAL_MS } from './followTimeSteps';
import { FakeDocument } from './testing/pageVisibility';
import { LOCAL_DAYS, LOCAL_MINUTES, stepsAt, type TimeSteps } from './timeSteps';

const EVENING = new Date(2026, 11, 16, 18, 0, 0, 400).getTime();
const MIDNIGHT = new Date(2026, 11, 17).getTime();
const HOUR = 3600_000;
const SEVEN_DAYS = 7 * 24 * HOUR;

describe('a time step watch', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(EVENING);
  });
  afterEach(() => vi.useRealTimers());

  // The steps a follower was called at, read as its view would read them.
  function follow(steps: TimeSteps, watch = createTimeStepWatch({ doc: new FakeDocument() })) {
    const seen: number[] = [];
    const stop = watch.follow(steps, () => seen.push(steps.since(Date.now())));
    return { seen, stop, watch };
  }

  it('calls a follower at its step and at nothing else, with one timer for all followers', () => {
    const days = follow(LOCAL_DAYS);
    const minutes = follow(LOCAL_MINUTES, days.watch);
    expect(vi.getTimerCount()).toBe(1);

    vi.advanceTimersByTime(MIDNIGHT - EVENING - 1);
    expect(days.seen).toEqual([]);
    expect(minutes.seen).toHaveLength(6 * 60 - 1);
    vi.advanceTimersByTime(1);
    expect(days.seen).toEqual([MIDNIGHT]);
    expect(minutes.seen.at(-1)).toBe(MIDNIGHT);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('meets a step that is not on a whole second exactly, also one that follows later', () => {
    const expiry = EVENING + 2_345;
    const { seen, watch } = follow(LOCAL_DAYS);
    const late = follow(stepsAt([expiry]), watch);
    vi.advanceTimersByTime(expiry - EVENING - 1);
    expect(late.seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(late.seen).toEqual([expiry]);
    expect(seen).toEqual([]);
  });

  // Page timers stand still while the computer sleeps; only the wall clock moves on.
  it.each([
    ['a minute', LOCAL_MINUTES, EVENING + 90_000, new Date(2026, 11, 16, 18, 1).getTime()],
    ['midnight', LOCAL_DAYS, MIDNIGHT + 7 * HOUR, MIDNIGHT],
    [
      'an alert’s seven days',
      stepsAt([EVENING, EVENING + SEVEN_DAYS + 1]),
      EVENING + SEVEN_DAYS + HOUR,
      EVENING + SEVEN_DAYS + 1,
    ],
  ])('sees %s that the wall clock jumped past within one look', (_, steps, wokeAt, step) => {
    const { seen } = follow(steps);
    vi.setSystemTime(wokeAt);
    vi.advanceTimersByTime(LOOK_INTERVAL_MS);
    expect(seen).toEqual([step]);
  });

  it('sleeps while the page is hidden and catches up at once when it shows again', () => {
    const doc = new FakeDocument();
    const { seen } = follow(LOCAL_DAYS, createTimeStepWatch({ doc }));
    doc.turn('hidden');
    expect(vi.getTimerCount()).toBe(0);
    vi.setSystemTime(MIDNIGHT + HOUR);
    doc.turn('visible');
    expect(seen).toEqual([MIDNIGHT]);
  });

  it('calls nothing for a step that never comes, and stops for good with its last follower', () => {
    const { watch, seen, stop } = follow(stepsAt([EVENING - 1]));
    const later = vi.fn();
    let stopLater = () => {};
    // Called first at each minute, it stops the follower after it before that one's turn.
    const stopFirst = watch.follow(LOCAL_MINUTES, () => stopLater());
    stopLater = watch.follow(LOCAL_MINUTES, later);
    vi.advanceTimersByTime(HOUR);
    expect(later).not.toHaveBeenCalled();
    expect(seen).toEqual([]);

    stop();
    stopFirst();
    expect(vi.getTimerCount()).toBe(0);
  });
});
