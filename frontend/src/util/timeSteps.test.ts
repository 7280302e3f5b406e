import { describe, expect, it } from 'vitest';
import { LOCAL_DAYS, LOCAL_MINUTES, stepsAt, type TimeSteps } from './timeSteps';

const local = (day: number, hour = 0, minute = 0, second = 0, ms = 0) =>
  new Date(2026, 11, day, hour, minute, second, ms).getTime();

describe('time steps', () => {
  const moments = stepsAt([300, 100, 200, 200, Number.NaN]);
  const cases: [string, TimeSteps, number, number, number | null][] = [
    // name, steps, now, since, next
    ['before the first moment', moments, 99, -Infinity, 100],
    ['on a moment', moments, 100, 100, 200],
    ['between moments, unsorted input', moments, 250, 200, 300],
    ['after the last moment', moments, 301, 300, null],
    ['no moments at all', stepsAt([]), 5, -Infinity, null],
    ['late evening', LOCAL_DAYS, local(16, 23, 59, 59, 999), local(16), local(17)],
    ['on midnight', LOCAL_DAYS, local(17), local(17), local(18)],
    ['the last day of a month', LOCAL_DAYS, local(31, 12), local(31), new Date(2027, 0, 1).getTime()],
    ['within a minute', LOCAL_MINUTES, local(16, 9, 7, 59, 999), local(16, 9, 7), local(16, 9, 8)],
    ['on the minute', LOCAL_MINUTES, local(16, 23, 59), local(16, 23, 59), local(17)],
  ];

  it.each(cases)('%s', (_name, steps, now, since, next) => {
    expect(steps.since(now)).toBe(since);
    expect(steps.next(now)).toBe(next);
  });
});
