import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useServerClock, useServerTime, type ServerClock } from './useServerClock';

const MINUTE = 60_000;

describe('useServerClock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 11, 16, 9, 0, 0));
  });
  afterEach(() => vi.useRealTimers());

  // A view reading the minute of the service's clock, counting its renders.
  function setup() {
    const seen: { clock: ServerClock | null; setServerClock: (now: number, offsetMs: number) => void } = {
      clock: null,
      setServerClock: () => {},
    };
    const renders = { count: 0, minute: -1 };
    function Minute({ clock }: { clock: ServerClock }) {
      renders.count += 1;
      renders.minute = useServerTime(clock, (now) => Math.floor(now / MINUTE));
      return null;
    }
    function Host() {
      const { serverClock, setServerClock } = useServerClock();
      seen.clock = serverClock;
      seen.setServerClock = setServerClock;
      return <Minute clock={serverClock} />;
    }
    render(<Host />);
    return { seen, renders };
  }

  it('re-renders a reader only when what it reads changes, not every second', () => {
    const { renders } = setup();
    const first = renders.minute;
    const rendersAtStart = renders.count;
    act(() => vi.advanceTimersByTime(59_000));
    expect(renders.minute).toBe(first);
    expect(renders.count).toBe(rendersAtStart);
    act(() => vi.advanceTimersByTime(1_000));
    expect(renders.minute).toBe(first + 1);
    expect(renders.count).toBe(rendersAtStart + 1);
  });

  it('follows the offset a sync measured, at once', () => {
    const { seen, renders } = setup();
    const local = Date.now();
    act(() => seen.setServerClock(local + 5 * MINUTE, 5 * MINUTE));
    expect(seen.clock?.now()).toBe(local + 5 * MINUTE);
    expect(renders.minute).toBe(Math.floor((local + 5 * MINUTE) / MINUTE));
    act(() => vi.advanceTimersByTime(MINUTE));
    expect(renders.minute).toBe(Math.floor((local + 6 * MINUTE) / MINUTE));
  });
});
