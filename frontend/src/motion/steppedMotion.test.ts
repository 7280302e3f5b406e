import { describe, expect, it } from 'vitest';
import { ALERT_BORDER_GLOW, BACKGROUND_SPARKLE, BLINK, FLOATY, SPIN, SUBWAY_WINDOW_RUSH } from './motions';
import { motionPosition, type SteppedMotion } from './steppedMotion';

const levelAt = (motion: SteppedMotion, nowMs: number, delayMs = 0, startMs = 1000) =>
  motionPosition(motion, startMs, delayMs, nowMs).level;

describe('motionPosition', () => {
  it.each([
    // motion, ms since start, level, motion: each frame holds from its start up to (not at) the next one
    ['floaty', 0, 0, FLOATY],
    ['floaty', 337.4, 0, FLOATY],
    ['floaty', 337.5, 1, FLOATY],
    ['floaty', 1349, 3, FLOATY],
    ['floaty', 1350, 4, FLOATY], // the peak: 8px up, opacity 0.45
    ['floaty', 1687.5, 3, FLOATY],
    ['floaty', 2699, 1, FLOATY],
    ['floaty', 2700, 0, FLOATY], // the next cycle
    ['floaty', 10 * 2700 + 1400, 4, FLOATY],
    ['alert glow', 674, 2, ALERT_BORDER_GLOW],
    ['alert glow', 675, 3, ALERT_BORDER_GLOW],
    ['alert glow', 1125, 1, ALERT_BORDER_GLOW],
    ['spin', 2500 / 12 - 0.01, 0, SPIN],
    ['spin', (11 * 2500) / 12, 11, SPIN],
    ['subway', 1799, 5, SUBWAY_WINDOW_RUSH],
    ['subway', 1800, 0, SUBWAY_WINDOW_RUSH],
    // back and forth: 0.3 up to 1 in two steps, then back down
    ['room sparkle', 724, 0, BACKGROUND_SPARKLE],
    ['room sparkle', 725, 1, BACKGROUND_SPARKLE],
    ['room sparkle', 1450, 1, BACKGROUND_SPARKLE],
    ['room sparkle', 2174, 1, BACKGROUND_SPARKLE],
    ['room sparkle', 2175, 0, BACKGROUND_SPARKLE],
    ['room sparkle', 2900, 0, BACKGROUND_SPARKLE],
    // eyes closed from 2,576 ms to 2,688 ms of every 5.6 s
    ['blink', 2575, 0, BLINK],
    ['blink', 2576, 1, BLINK],
    ['blink', 2687, 1, BLINK],
    ['blink', 2688, 0, BLINK],
    ['blink', 5600 + 2600, 1, BLINK],
  ])('%s at %d ms shows level %d', (_, elapsed, level, motion) => {
    expect(levelAt(motion, 1000 + elapsed)).toBe(level);
  });

  it('runs a negative delay that far ahead', () => {
    // The second sparkle, 0.8 s ahead: at its start it is in the third frame (675 to 1012.5 ms).
    expect(levelAt(FLOATY, 1000, -800)).toBe(2);
    expect(motionPosition(FLOATY, 1000, -800, 1000).nextChangeMs).toBeCloseTo(1000 + 1012.5 - 800);
    expect(levelAt(FLOATY, 1000 + 2700 - 800, -800)).toBe(0);
  });

  it('shows the own style until a positive delay has passed, then starts at the first frame', () => {
    expect(motionPosition(FLOATY, 1000, 500, 1499)).toEqual({ level: null, nextChangeMs: 1500 });
    expect(motionPosition(FLOATY, 1000, 500, 1500)).toEqual({ level: 0, nextChangeMs: 1837.5 });
  });

  it('tells when the shown frame ends', () => {
    expect(motionPosition(BLINK, 0, 0, 100).nextChangeMs).toBe(2576);
    expect(motionPosition(BLINK, 0, 0, 2600).nextChangeMs).toBe(2688);
    expect(motionPosition(BLINK, 0, 0, 2700).nextChangeMs).toBe(5600);
    expect(motionPosition(BLINK, 0, 0, 5600 * 3 + 2700).nextChangeMs).toBe(5600 * 4);
  });
});
