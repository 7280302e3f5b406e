// Wakes the views that read the clock (the bubble's minute, the to-do day, the alerts' seven
// days, the service clock). One timer serves them all: it looks at the wall clock each second,
// and at a view's own step when that comes sooner, and only while the page is shown. A view is
// called only when the step it is in has changed, so a look that changes nothing draws nothing.

import { WHOLE_SECONDS, type TimeSteps } from './timeSteps';
import { whileVisible, type VisibilitySource } from './whileVisible';

/**
 * The longest wait between two looks at the wall clock. Page timers stand still while the
 * computer sleeps and the clock can be set, so a step that a wait would reach only later (after
 * waking, the next day) must be seen by a look within this time.
 */
export const LOOK_INTERVAL_MS = 1000;

export interface TimeStepWatch {
  /** Calls `onStep` whenever the step of `steps` that `now` is in changes; returns the stop. */
  follow(steps: TimeSteps, onStep: () => void, now?: () => number): () => void;
}

interface Follower {
  steps: TimeSteps;
  onStep: () => void;
  now: () => number;
  seen: number;
}

export interface TimeStepWatchOptions {
  /** The clock the looks are aligned to (whole seconds). */
  now?: () => number;
  doc?: VisibilitySource;
}

export function createTimeStepWatch({ now = Date.now, doc }: TimeStepWatchOptions = {}): TimeStepWatch {
  const followers = new Set<Follower>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  let stopWatching: (() => void) | null = null;

  function look() {
    for (const follower of [...followers]) {
      // An earlier follower's view may have stopped this one.
      if (!followers.has(follower)) continue;
      const step = follower.steps.since(follower.now());
      if (step === follower.seen) continue;
      follower.seen = step;
      follower.onStep();
    }
  }

  function wait() {
    if (timer !== null) clearTimeout(timer);
    // At the next whole second, so that minutes and days are seen as they begin.
    const at = now();
    let delay = LOOK_INTERVAL_MS - (at - WHOLE_SECONDS.since(at));
    for (const follower of followers) {
      const followerAt = follower.now();
      const next = follower.steps.next(followerAt);
      if (next !== null) delay = Math.min(delay, Math.max(next - followerAt, 0));
    }
    timer = setTimeout(() => {
      timer = null;
      look();
      if (running) wait();
    }, delay);
  }

  function start() {
    running = true;
    wait();
    return () => {
      running = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    };
  }

  return {
    follow(steps, onStep, followerNow = Date.now) {
      const follower: Follower = { steps, onStep, now: followerNow, seen: steps.since(followerNow()) };
      followers.add(follower);
      if (stopWatching === null) stopWatching = whileVisible(start, look, doc);
      // Its step may come before the next look.
      else if (running) wait();
      return () => {
        if (!followers.delete(follower) || followers.size > 0) return;
        stopWatching?.();
        stopWatching = null;
      };
    },
  };
}

let pageWatch: TimeStepWatch | null = null;

/** Follows `steps` on the page's one watch; returns the stop. */
export function followTimeSteps(steps: TimeSteps, onStep: () => void, now: () => number = Date.now): () => void {
  pageWatch ??= createTimeStepWatch();
  return pageWatch.follow(steps, onStep, now);
}
