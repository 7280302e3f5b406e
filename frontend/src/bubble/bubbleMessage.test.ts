import { describe, expect, it } from 'vitest';
import { clockMessage } from './bubbleMessage';

describe('clockMessage', () => {
  it.each([
    [new Date(2025, 11, 14, 21, 5), '12.14(일) 21:05'],
    [new Date(2026, 0, 5, 9, 7), '01.05(월) 09:07'],
    [new Date(2026, 0, 5, 0, 0, 59), '01.05(월) 00:00'],
    [new Date(2026, 0, 10, 23, 59), '01.10(토) 23:59'],
  ])('%s reads %s', (date, text) => {
    expect(clockMessage(date.getTime())).toEqual({ id: 'clock', text, tone: 'purple' });
  });
});
