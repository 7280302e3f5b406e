import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeDocument } from './testing/pageVisibility';
import { startVisibleInterval } from './visibleInterval';

describe('startVisibleInterval', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('ticks while visible, sleeps while hidden and ticks at once when shown again', () => {
    const doc = new FakeDocument();
    const tick = vi.fn();
    const stop = startVisibleInterval(tick, 1000, doc);
    vi.advanceTimersByTime(3000);
    expect(tick).toHaveBeenCalledTimes(3);

    doc.turn('hidden');
    vi.advanceTimersByTime(60_000);
    expect(tick).toHaveBeenCalledTimes(3);

    doc.turn('visible');
    expect(tick).toHaveBeenCalledTimes(4);
    vi.advanceTimersByTime(1000);
    expect(tick).toHaveBeenCalledTimes(5);

    stop();
    doc.turn('hidden');
    doc.turn('visible');
    vi.advanceTimersByTime(5000);
    expect(tick).toHaveBeenCalledTimes(5);
  });

  it('starts asleep on a hidden page and never runs two timers', () => {
    const doc = new FakeDocument();
    doc.visibilityState = 'hidden';
    const tick = vi.fn();
    startVisibleInterval(tick, 1000, doc);
    vi.advanceTimersByTime(5000);
    expect(tick).not.toHaveBeenCalled();
    doc.turn('visible');
    doc.turn('visible');
    expect(tick).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(tick).toHaveBeenCalledTimes(2);
  });
});
