// The time a view draws with: the start of the step of the clock it is in. It stays the same
// between steps, so the view re-renders only when what it shows from the clock changes.

import { useCallback, useSyncExternalStore } from 'react';
import { followTimeSteps } from './followTimeSteps';
import type { TimeSteps } from './timeSteps';

/** `steps` and `now` must keep their identity between renders (a module constant, a memo). */
export function useSteadyNow(steps: TimeSteps, now: () => number = Date.now): number {
  const subscribe = useCallback((onStep: () => void) => followTimeSteps(steps, onStep, now), [steps, now]);
  return useSyncExternalStore(subscribe, () => steps.since(now()));
}
