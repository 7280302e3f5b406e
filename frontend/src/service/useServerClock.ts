// The service's clock, estimated from the local clock and the offset the last community sync
// measured. It ticks once a second while the page is shown, but a view re-renders only when the
// value it reads from the clock changes (the room's phase, the growth stage): the widget is not
// redrawn every second.

import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { followTimeSteps } from '../util/followTimeSteps';
import { WHOLE_SECONDS } from '../util/timeSteps';

export interface ServerClock {
  /** The estimate of the service's clock, ms since the epoch. */
  now(): number;
  /** Calls `onTick` once a second and whenever a sync moves the clock; returns the unsubscribe. */
  subscribe(onTick: () => void): () => void;
}

class EstimatedServerClock implements ServerClock {
  private offsetMs = 0;
  private readonly listeners = new Set<() => void>();

  now = (): number => Date.now() + this.offsetMs;

  subscribe = (onTick: () => void): (() => void) => {
    this.listeners.add(onTick);
    return () => this.listeners.delete(onTick);
  };

  setOffset(offsetMs: number): void {
    this.offsetMs = offsetMs;
    this.tick();
  }

  tick(): void {
    for (const listener of this.listeners) listener();
  }
}

export function useServerClock() {
  const [serverClock] = useState(() => new EstimatedServerClock());
  // The sync reports the service's time and the offset measured with it; the estimate is built
  // from the offset alone, so both say the same thing.
  const setServerClock = useCallback((_now: number, offsetMs: number) => serverClock.setOffset(offsetMs), [serverClock]);
  useEffect(() => followTimeSteps(WHOLE_SECONDS, () => serverClock.tick()), [serverClock]);
  return { serverClock: serverClock as ServerClock, setServerClock };
}

/** What `select` makes of the service's clock; the caller re-renders only when that changes. */
export function useServerTime<T extends string | number | boolean | null>(
  clock: ServerClock,
  select: (serverNowMs: number) => T,
): T {
  return useSyncExternalStore(clock.subscribe, () => select(clock.now()));
}
