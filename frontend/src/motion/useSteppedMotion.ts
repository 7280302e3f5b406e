// Runs stepped motions on an element while it is mounted and the motion is on.
import { createContext, useCallback, useContext, type RefCallback } from 'react';
import { pageMotionScheduler, type MotionScheduler } from './motionScheduler';
import type { SteppedMotion } from './steppedMotion';

/** The widget's reduced-motion setting: its motions show their elements' own style. */
export const ReducedMotionContext = createContext(false);

export interface SteppedMotionOptions {
  /** Off shows the element's own style; turning it on starts the motion from its beginning. */
  active?: boolean;
  delayMs?: number;
  scheduler?: MotionScheduler;
}

/**
 * A ref for the element the motions run on. `motions` must be a constant (a new list starts the
 * motions again), as must the options.
 */
export function useSteppedMotion<T extends Element>(
  motions: SteppedMotion | readonly SteppedMotion[],
  { active = true, delayMs = 0, scheduler }: SteppedMotionOptions = {},
): RefCallback<T> {
  const reduced = useContext(ReducedMotionContext);
  const running = active && !reduced;
  return useCallback(
    (element: T | null) => {
      if (element === null || !running) return undefined;
      const list = Array.isArray(motions) ? motions : [motions as SteppedMotion];
      return (scheduler ?? pageMotionScheduler()).play(element, list, { delayMs });
    },
    [motions, running, delayMs, scheduler],
  );
}
