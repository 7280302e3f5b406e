// Wakes a view at the steps of what it reads off the clock (midnight, the next minute, an
// entry's expiry) instead of every second, and only while the page is shown.

import type { TimeSteps } from './timeSteps';
import { whileVisible, type VisibilitySource } from './visibleInterval';

/**
 * The longest wait between two looks at the clock. Page timers run on a clock that stands still
 * while the computer sleeps, and the wall clock can be set: a step far ahead is checked again
 * each minute, so it is seen at most this late. It also keeps waits far below the timers' limit.
 */
export const LONGEST_STEP_WAIT_MS = 60_000;

export interface FollowTimeStepsOptions {
  now?: () => number;
  doc?: VisibilitySource;
}

/**
 * Calls `onStep` at every step of `steps` (and at least once a minute) while `doc` is visible,
 * and at once when it shows again; returns the stop.
 */
export function followTimeSteps(steps: TimeSteps, onStep: () => void, options: FollowTimeStepsOptions = {}): () => void {
  const now = options.now ?? Date.now;
  const run = () => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const wait = () => {
      const at = now();
      const next = steps.next(at);
      if (next === null) return;
      timer = setTimeout(
        () => {
          onStep();
          wait();
        },
        Math.min(Math.max(next - at, 0), LONGEST_STEP_WAIT_MS),
      );
    };
    wait();
    return () => {
      if (timer !== null) clearTimeout(timer);
    };
  };
  return whileVisible(run, onStep, options.doc);
}
