import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { followTimeSteps, LONGEST_STEP_WAIT_MS } from './followTimeSteps';
import { FakeDocument } from './testing/pageVisibility';
import { LOCAL_DAYS, stepsAt } from './timeSteps';

const EVENING = new Date(2026, 11, 16, 18, 0).getTime();
const MIDNIGHT = new Date(2026, 11, 17).getTime();

describe('followTimeSteps', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(EVENING);
  });
  afterEach(() => vi.useRealTimers());

  // The day the subscriber last saw on each call, as a view reading LOCAL_DAYS would.
  function follow(doc = new FakeDocument()) {
    const seenDays: number[] = [];
    const stop = followTimeSteps(LOCAL_DAYS, () => seenDays.push(LOCAL_DAYS.since(Date.now())), { doc });
    return { doc, stop, seenDays };
  }

  it('wakes at the step itself and looks only once a minute in between', () => {
    const { seenDays } = follow();
    vi.advanceTimersByTime(MIDNIGHT - EVENING - 1);
    expect(seenDays.filter((day) => day !== LOCAL_DAYS.since(EVENING))).toEqual([]);
    // Six hours of waiting: one look a minute, never a second-by-second tick.
    expect(seenDays.length).toBeLessThanOrEqual((MIDNIGHT - EVENING) / LONGEST_STEP_WAIT_MS);
    vi.advanceTimersByTime(1);
    expect(seenDays.at(-1)).toBe(MIDNIGHT);
  });

  it('sees a step within a minute when the wall clock jumped past it (the computer slept)', () => {
    const { seenDays } = follow();
    // Page timers stand still while the computer sleeps; only the wall clock moves on.
    vi.setSystemTime(MIDNIGHT + 8 * 3600_000);
    vi.advanceTimersByTime(LONGEST_STEP_WAIT_MS);
    expect(seenDays.at(-1)).toBe(MIDNIGHT);
  });

  it('sleeps while the page is hidden and catches up at once when it shows again', () => {
    const { doc, seenDays } = follow();
    doc.turn('hidden');
    vi.advanceTimersByTime(MIDNIGHT - EVENING + 3600_000);
    expect(seenDays).toEqual([]);
    doc.turn('visible');
    expect(seenDays).toEqual([MIDNIGHT]);
  });

  it('stops for good, and never waits for a step that does not come', () => {
    const { doc, stop, seenDays } = follow();
    stop();
    doc.turn('hidden');
    doc.turn('visible');
    vi.advanceTimersByTime(2 * 24 * 3600_000);
    expect(seenDays).toEqual([]);

    const onStep = vi.fn();
    followTimeSteps(stepsAt([EVENING - 1]), onStep, { doc });
    vi.advanceTimersByTime(24 * 3600_000);
    expect(onStep).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
