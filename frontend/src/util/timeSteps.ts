// The moments at which what a view reads off the clock changes. A view draws with the start of
// the step it is in, so it renders the same thing until the next step, and only a timer set for
// that step has to wake it.

export interface TimeSteps {
  /** The latest step at or before `now`; the time the view draws with. */
  since(now: number): number;
  /** The first step after `now`, or null when none follows. */
  next(now: number): number | null;
}

/** Steps at the given moments, in any order; before the first, `since` is -Infinity. */
export function stepsAt(moments: readonly number[]): TimeSteps {
  const sorted = moments.filter(Number.isFinite).sort((a, b) => a - b);
  return {
    since(now) {
      let found = -Infinity;
      for (const moment of sorted) {
        if (moment > now) break;
        found = moment;
      }
      return found;
    },
    next(now) {
      return sorted.find((moment) => moment > now) ?? null;
    },
  };
}

function localMidnight(now: number, dayOffset: number): number {
  const at = new Date(now);
  // The day first, then its start: a midnight that a clock change skips becomes the day's
  // first moment, without carrying that shift to the next day.
  at.setDate(at.getDate() + dayOffset);
  at.setHours(0, 0, 0, 0);
  return at.getTime();
}

function localMinuteStart(now: number): number {
  const at = new Date(now);
  at.setSeconds(0, 0);
  return at.getTime();
}

/** Local calendar days: the step is the day's first moment. */
export const LOCAL_DAYS: TimeSteps = {
  since: (now) => localMidnight(now, 0),
  next: (now) => localMidnight(now, 1),
};

/** Local clock minutes. */
export const LOCAL_MINUTES: TimeSteps = {
  since: localMinuteStart,
  next: (now) => localMinuteStart(now) + 60_000,
};

function secondStart(now: number): number {
  return now - (((now % 1000) + 1000) % 1000);
}

/** Whole seconds of the clock. */
export const WHOLE_SECONDS: TimeSteps = {
  since: secondStart,
  next: (now) => secondStart(now) + 1000,
};
